// Qt versions of the core's message boxes and dialogs.
#include "studio/app/QtUserInterface.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

namespace qor::studio {

QString ToQ(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string FromQ(const QString& text) {
    const QByteArray b = text.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Splits on '|' into alternating description and pattern parts; for "Projects (*.qpr)|*.qpr;*.qor"
// the parts are "Projects (*.qpr)" and "*.qpr;*.qor", and the loop's i + 1 test drops a trailing
// description that has no patterns.
QString QtFilter(const std::string& filter) {
    const QStringList parts = ToQ(filter).split('|');
    QStringList out;
    // Pairs of description and pattern list; the description already names the patterns.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        // Qt separates the patterns within one filter by spaces, not semicolons.
        patterns.replace(';', ' ');
        QString desc = parts[i];
        // The description's own parenthesised list is cut off and rebuilt from the pattern part,
        // so "Projects (*.qpr)" with "*.qpr;*.qor" becomes "Projects (*.qpr *.qor)".
        const qsizetype paren = desc.indexOf('(');
        if (paren >= 0) desc = desc.left(paren).trimmed();
        out << QStringLiteral("%1 (%2)").arg(desc, patterns);
    }
    // Qt separates whole filters with ";;"; an input with no complete pair gives an empty string.
    return out.join(QStringLiteral(";;"));
}

QString FilterSuffix(const std::string& filter) {
    const QStringList parts = ToQ(filter).split('|');
    if (parts.size() < 2) return {};
    // Only the first pattern of the first pair counts: "*.qpr;*.qor" gives "qpr".
    const QString first = parts[1].split(';').first().trimmed();
    // Patterns such as "*", "*.*" or "name.txt" give no suffix, so nothing is appended to a typed
    // name.
    if (!first.startsWith(QLatin1String("*.")) || first.mid(2).contains('*')) return {};
    return first.mid(2);
}

void QtUserInterface::MsgBox(const std::string& text, MessageIcon icon, const std::string& title) {
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
        case MessageIcon::Information:
            qicon = QMessageBox::Information;
            break;
        case MessageIcon::Warning:
            qicon = QMessageBox::Warning;
            break;
        case MessageIcon::Error:
            qicon = QMessageBox::Critical;
            break;
        case MessageIcon::Question:
            qicon = QMessageBox::Question;
            break;
        case MessageIcon::None:
            break;
    }
    // The box is modal with a single OK button; MessageIcon::None leaves NoIcon.
    QMessageBox box(qicon, ToQ(title), ToQ(text), QMessageBox::Ok, parent_);
    box.exec();
}

Answer QtUserInterface::Question(const std::string& text, const std::string& title,
                                 bool withCancel) {
    auto buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) buttons |= QMessageBox::Cancel;
    const auto r = QMessageBox::question(parent_, ToQ(title), ToQ(text), buttons);
    if (r == QMessageBox::Yes) return Answer::Yes;
    if (r == QMessageBox::No) return Answer::No;
    // Escape or closing the box returns neither Yes nor No; with no Cancel button that counts as
    // No.
    return withCancel ? Answer::Cancel : Answer::No;
}

Answer QtUserInterface::AskSave(const std::string& text, const std::string& title) {
    const auto r = QMessageBox::question(
        parent_, ToQ(title), ToQ(text),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (r == QMessageBox::Save) return Answer::Yes;
    if (r == QMessageBox::Discard) return Answer::No;
    // Cancel, Escape and closing the box all come back as Cancel.
    return Answer::Cancel;
}

std::optional<std::string> QtUserInterface::InputBox(const std::string& prompt,
                                                     const std::string& title,
                                                     const std::string& proposed) {
    bool ok = false;
    const QString s = QInputDialog::getText(parent_, ToQ(title), ToQ(prompt), QLineEdit::Normal,
                                            ToQ(proposed), &ok);
    // Cancel gives nullopt, so it stays distinct from an accepted empty entry.
    if (!ok) return std::nullopt;
    return FromQ(s);
}

std::optional<std::string> QtUserInterface::SaveDialog(const std::string& title,
                                                       const std::string& filter,
                                                       const std::string& proposedName,
                                                       const std::string& initialFolder) {
    QString start = ToQ(initialFolder);
    if (!proposedName.empty())
        start = start.isEmpty() ? ToQ(proposedName) : start + '/' + ToQ(proposedName);
    QFileDialog dialog(parent_, ToQ(title), start, QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets the kind's, so the Open filter shows the file.
    dialog.setDefaultSuffix(FilterSuffix(filter));
    // A rejected dialog, or one that returns no file, gives nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return FromQ(dialog.selectedFiles().constFirst());
}

void QtUserInterface::Status(int panel, const std::string& text) {
    // With no status callback the text is dropped.
    if (status_) status_(panel, text);
}

}  // namespace qor::studio
