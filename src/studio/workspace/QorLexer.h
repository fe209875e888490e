// Colouring of QOR-Basic for the code editor: comments, string literals and two keyword groups.
#pragma once

#include <Qsci/qscilexercustom.h>

#include <QSet>
#include <QString>

namespace qor::studio {

class QorLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    enum Style { Default = 0, Comment = 1, String = 2, Keyword = 3, BuiltIn = 4 };

    explicit QorLexer(QObject* parent = nullptr);

    const char* language() const override { return "QOR-Basic"; }
    QString description(int style) const override;
    // Group 1 = statements and declarations, group 2 = types, built-ins and key names.
    const char* keywords(int set) const override;
    void styleText(int start, int end) override;

    // The style a whole word gets: Keyword, BuiltIn or Default. Case is ignored.
    Style wordStyle(const QString& word) const;

private:
    QSet<QString> group0_;
    QSet<QString> group1_;
};

}  // namespace qor::studio
