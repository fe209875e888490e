// Glyph designs of the calculator fonts, kept as pictures ('#' ink, '.' paper) and turned into
// glyph records once. Accented letters are composed from their base letter and an accent.
#include "core/graphics/CalculatorFonts.h"

#include <sstream>
#include <string>
#include <vector>

namespace qor::graphics {
namespace {

// Medium font: 5 x 7 pictures drawn into columns 2 to 6 of the 6 x 8 cell. One glyph per line:
// the code, then its rows from the top.
constexpr const char* kMediumPictures = R"(
32 ..... ..... ..... ..... ..... ..... .....
33 ..#.. ..#.. ..#.. ..#.. ..... ..#.. ..#..
34 .#.#. .#.#. .#.#. ..... ..... ..... .....
35 .#.#. .#.#. ##### .#.#. ##### .#.#. .#.#.
36 ..#.. .#### #.#.. .###. ..#.# ####. ..#..
37 ##... ##..# ...#. ..#.. .#... #..## ...##
38 .##.. #..#. #.#.. .#... #.#.# #..#. .##.#
39 ..#.. ..#.. .#... ..... ..... ..... .....
40 ...#. ..#.. .#... .#... .#... ..#.. ...#.
41 .#... ..#.. ...#. ...#. ...#. ..#.. .#...
42 ..... ..#.. #.#.# .###. #.#.# ..#.. .....
43 ..... ..#.. ..#.. ##### ..#.. ..#.. .....
44 ..... ..... ..... ..... .##.. ..#.. .#...
45 ..... ..... ..... ##### ..... ..... .....
46 ..... ..... ..... ..... ..... .##.. .##..
47 ..... ....# ...#. ..#.. .#... #.... .....
48 .###. #...# #...# #.#.# #...# #...# .###.
49 ..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.
50 .###. #...# ....# ...#. ..#.. .#... #####
51 ##### ...#. ..#.. ...#. ....# #...# .###.
52 ...#. ..##. .#.#. #..#. ##### ...#. ...#.
53 ##### #.... ####. ....# ....# #...# .###.
54 ..##. .#... #.... ####. #...# #...# .###.
55 ##### ....# ...#. ..#.. .#... .#... .#...
56 .###. #...# #...# .###. #...# #...# .###.
57 .###. #...# #...# .#### ....# ...#. .##..
58 ..... .##.. .##.. ..... .##.. .##.. .....
59 ..... .##.. .##.. ..... .##.. ..#.. .#...
60 ...#. ..#.. .#... #.... .#... ..#.. ...#.
61 ..... ..... ##### ..... ##### ..... .....
62 .#... ..#.. ...#. ....# ...#. ..#.. .#...
63 .###. #...# ....# ...#. ..#.. ..... ..#..
64 .###. #...# ....# .##.# #.#.# #.#.# .###.
65 .###. #...# #...# ##### #...# #...# #...#
66 ####. #...# #...# ####. #...# #...# ####.
67 .###. #...# #.... #.... #.... #...# .###.
68 ###.. #..#. #...# #...# #...# #..#. ###..
69 ##### #.... #.... ####. #.... #.... #####
70 ##### #.... #.... ####. #.... #.... #....
71 .###. #...# #.... #.### #...# #...# .####
72 #...# #...# #...# ##### #...# #...# #...#
73 .###. ..#.. ..#.. ..#.. ..#.. ..#.. .###.
74 ..### ...#. ...#. ...#. ...#. #..#. .##..
75 #...# #..#. #.#.. ##... #.#.. #..#. #...#
76 #.... #.... #.... #.... #.... #.... #####
77 #...# ##.## #.#.# #.#.# #...# #...# #...#
78 #...# #...# ##..# #.#.# #..## #...# #...#
79 .###. #...# #...# #...# #...# #...# .###.
80 ####. #...# #...# ####. #.... #.... #....
81 .###. #...# #...# #...# #.#.# #..#. .##.#
82 ####. #...# #...# ####. #.#.. #..#. #...#
83 .#### #.... #.... .###. ....# ....# ####.
84 ##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..
85 #...# #...# #...# #...# #...# #...# .###.
86 #...# #...# #...# #...# #...# .#.#. ..#..
87 #...# #...# #...# #.#.# #.#.# #.#.# .#.#.
88 #...# #...# .#.#. ..#.. .#.#. #...# #...#
89 #...# #...# .#.#. ..#.. ..#.. ..#.. ..#..
90 ##### ....# ...#. ..#.. .#... #.... #####
91 .###. .#... .#... .#... .#... .#... .###.
92 ..... #.... .#... ..#.. ...#. ....# .....
93 .###. ...#. ...#. ...#. ...#. ...#. .###.
94 ..#.. .#.#. #...# ..... ..... ..... .....
95 ..... ..... ..... ..... ..... ..... #####
96 .#... ..#.. ...#. ..... ..... ..... .....
97 ..... ..... .###. ....# .#### #...# .####
98 #.... #.... #.##. ##..# #...# #...# ####.
99 ..... ..... .###. #.... #.... #...# .###.
100 ....# ....# .##.# #..## #...# #...# .####
101 ..... ..... .###. #...# ##### #.... .###.
102 ..##. .#..# .#... ###.. .#... .#... .#...
103 ..... .#### #...# #...# .#### ....# .###.
104 #.... #.... #.##. ##..# #...# #...# #...#
105 ..#.. ..... .##.. ..#.. ..#.. ..#.. .###.
106 ...#. ..... ..##. ...#. ...#. #..#. .##..
107 #.... #.... #..#. #.#.. ##... #.#.. #..#.
108 .##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###.
109 ..... ..... ##.#. #.#.# #.#.# #...# #...#
110 ..... ..... #.##. ##..# #...# #...# #...#
111 ..... ..... .###. #...# #...# #...# .###.
112 ..... ..... ####. #...# ####. #.... #....
113 ..... ..... .##.# #..## .#### ....# ....#
114 ..... ..... #.##. ##..# #.... #.... #....
115 ..... ..... .###. #.... .###. ....# ####.
116 .#... .#... ###.. .#... .#... .#..# ..##.
117 ..... ..... #...# #...# #...# #..## .##.#
118 ..... ..... #...# #...# #...# .#.#. ..#..
119 ..... ..... #...# #...# #.#.# #.#.# .#.#.
120 ..... ..... #...# .#.#. ..#.. .#.#. #...#
121 ..... ..... #...# #...# .#### ....# .###.
122 ..... ..... ##### ...#. ..#.. .#... #####
123 ...#. ..#.. ..#.. .#... ..#.. ..#.. ...#.
124 ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#..
125 .#... ..#.. ..#.. ...#. ..#.. ..#.. .#...
126 ..... ..... .#... #.#.# ...#. ..... .....
1 ..... .###. .###. .###. ..... ..... .....
2 .#... .##.. .###. .#### .###. .##.. .#...
3 ...#. ..##. .###. ####. .###. ..##. ...#.
4 ..#.. .###. #.#.# ..#.. ..#.. ..#.. ..#..
5 ..#.. ..#.. ..#.. ..#.. #.#.# .###. ..#..
6 ..... ..#.. .#... ##### .#... ..#.. .....
7 ..... ..#.. ...#. ##### ...#. ..#.. .....
8 ..#.. .#.#. #...# ##.## .#.#. .#.#. .###.
9 ..... ....# ...#. #.#.. .#... ..... .....
10 ..... ..... ..... ..... ..... #.#.# .....
11 .###. #...# #...# ##### ##.## ##.## #####
12 ..... ....# ...## #.##. ###.. .#... .....
13 ....# ....# ..#.# .#..# ##### .#... ..#..
14 ....# ...## ..### .#### ##### ..... .....
15 #.... ##... ###.. ####. ##### ..... .....
16 ..#.. .###. ##### ..#.. ..#.. ..#.. .....
17 ..... ..#.. ..#.. ..#.. ##### .###. ..#..
18 ..... ..#.. .##.. ##### .##.. ..#.. .....
19 ..... ..#.. ..##. ##### ..##. ..#.. .....
20 ..#.. .#.#. #...# .#.#. .#.#. .###. .....
21 ..... .###. .#.#. .#.#. #...# .#.#. ..#..
22 ..... ..#.. .##.. #.### .##.. ..#.. .....
23 ..... ..#.. ..##. ###.# ..##. ..#.. .....
24 ..#.. .###. #.#.# ..#.. #.#.# .###. ..#..
25 ..... .#.#. ##### .#.#. ##### .#.#. .....
26 ..... ##### #...# #...# #...# ##### .....
27 ..... ##### ##### ##### ##### ##### .....
28 ..... #...# #...# #...# #...# .###. .....
29 ..... .###. #...# #...# #...# #...# .....
30 ..... .#### #.... #.... #.... .#### .....
31 ..... .#### #.... ##### #.... .#### .....
127 ..#.. .###. ##### ##### .###. ..#.. .....
128 ..... ..... .##.# #..#. #..#. #..#. .##.#
129 .##.. #..#. ###.. #..#. #..#. ###.. #....
130 ##### #.... #.... #.... #.... #.... #....
131 ..... ..... #...# .#.#. ..#.. .#.#. ..#..
132 ..... ..#.. .#.#. #...# #...# #...# #####
133 .##.. #.... .#... .##.. #..#. #..#. .##..
134 ..... ..... .###. #.... .##.. #.... .###.
135 ##### ...#. ..#.. .#... #.... .###. ....#
136 .###. #...# #...# ##### #...# #...# .###.
137 #.... .#... .#... ..#.. .#.#. #...# #...#
138 ####. .#... ..##. .#... #.... .###. ....#
139 ##### .#.#. .#.#. .#.#. .#.#. .#.#. .#.#.
140 ..... ..... ##### .#.#. .#.#. .#.#. .#..#
141 ..... ..... .###. #...# ####. #.... #....
142 ##### #.... .#... ..#.. .#... #.... #####
143 ..... ..... .#### #..#. #..#. #..#. .##..
144 ..... ..... ##### ..#.. ..#.. ..#.# ...#.
145 ..#.. ..#.. .###. #.#.# #.#.# .###. ..#..
146 ..... #.#.# #.#.# #.#.# .###. ..#.. ..#..
147 .###. #...# #...# #...# .#.#. .#.#. ##.##
148 ..... ..... .#.#. #...# #.#.# #.#.# .#.#.
149 ..... ..... ###.. #.... ##... #.... ###..
150 ..... ..... ..... .###. ##### #.... .###.
151 ..#.. ..... .##.. ..#.. ..#.. ..#.. ...##
152 ..... ..... ..... .#.## .##.. .#... .#...
153 ..... ..... ..... ##### ..#.. ..#.. ..#..
154 ##### ..... #...# .#.#. ..#.. .#.#. #...#
155 ##### ..... #...# .#.#. ..#.. ..#.. ..#..
156 ...#. ..#.. .#... ..#.. ...#. ..... .####
157 ..... ...#. ##### ..#.. ##### .#... .....
158 .#... ..#.. ...#. ..#.. .#... ..... ####.
159 ..... ....# ...#. ..#.. .#... ##### .....
160 ..... ..... ..... ..... ..... #.#.# .....
161 ..#.. ..... ..#.. ..#.. ..#.. ..#.. ..#..
162 ..#.. .###. #.#.. #.#.. #.#.. .###. ..#..
163 ..##. .#..# .#... ###.. .#... .#..# #.##.
164 ..... #...# .###. .#.#. .###. #...# .....
165 #...# .#.#. ##### ..#.. ##### ..#.. ..#..
166 ..#.. ..#.. ..#.. ..... ..#.. ..#.. ..#..
167 .###. #.... .##.. #...# .##.. ...#. ###..
168 ...## ...#. ...#. ...#. #.#.. .##.. ..#..
169 .###. #...# #.#.# #.#.. #.#.# #...# .###.
170 .##.. ...#. .###. #..#. .###. ..... .....
171 ..... ..#.# .#.#. #.#.. .#.#. ..#.# .....
172 ..... ..... ..... ##### ....# ....# .....
173 ..... ..... ..... .###. ..... ..... .....
174 .###. #...# ###.# ##..# ###.# #...# .###.
175 ##### ..... ..... ..... ..... ..... .....
176 .##.. #..#. #..#. .##.. ..... ..... .....
177 ..#.. ..#.. ##### ..#.. ..#.. ..... #####
178 .##.. ...#. ..#.. .#... .###. ..... .....
179 .##.. ...#. ..#.. ...#. .##.. ..... .....
180 ...#. .###. ...#. ...#. ...#. ..... .....
181 ..... ..... #...# #...# #..## ###.# #....
182 .#### ###.# ###.# .##.# ..#.# ..#.# ..#.#
183 ..... ..... ..... ..#.. ..... ..... .....
184 ..... #.... ##... ####. ##... #.... .....
185 ..#.. .##.. ..#.. ..#.. .###. ..... .....
186 .##.. #..#. #..#. .##.. ..... ####. .....
187 ..... #.#.. .#.#. ..#.# .#.#. #.#.. .....
188 ..##. ....# ..### .#..# #...# #..#. .##..
189 ...## ..#.. ..#.. ..#.. ..#.. ..#.. ##...
190 ..... ..... .#.#. #.#.# #.#.# .#.#. .....
191 ..#.. ..... ..#.. .#... #.... #...# .###.
198 .#### #.#.. #.#.. ##### #.#.. #.#.. #.###
208 ###.. #..#. #...# ###.# #...# #..#. ###..
215 ..... #...# .#.#. ..#.. .#.#. #...# .....
216 .###. #..## #.#.# #.#.# #.#.# ##..# .###.
222 #.... ####. #...# #...# ####. #.... #....
223 .##.. #..#. #..#. #.##. #...# #...# #.##.
230 ..... ..... ##.#. ..#.# .#### #.#.. .####
240 .#.#. ..#.. .#.#. ....# .#### #...# .###.
247 ..... ..#.. ..... ##### ..... ..#.. .....
248 ..... ..... .###. #..## #.#.# ##..# .###.
254 ..... #.... ####. #...# #...# ####. #....
)";

// Small font pictures: 5 rows; the width of a glyph is its picture width plus one blank column
// in front.
constexpr const char* kSmallPictures = R"(
32 . . . . .
33 # # # . #
34 #.# #.# ... ... ...
35 #.# ### #.# ### #.#
36 .## ##. .#. .## ##.
37 #.# ..# .#. #.. #.#
38 .#. #.# .#. #.# .##
39 # # . . .
40 .# #. #. #. .#
41 #. .# .# .# #.
42 ... #.# .#. #.# ...
43 ... .#. ### .#. ...
44 .. .. .. .# #.
45 ... ... ### ... ...
46 . . . . #
47 ..# ..# .#. #.. #..
48 .#. #.# #.# #.# .#.
49 .#. ##. .#. .#. ###
50 ##. ..# .#. #.. ###
51 ##. ..# .#. ..# ##.
52 #.# #.# ### ..# ..#
53 ### #.. ##. ..# ##.
54 .## #.. ##. #.# .#.
55 ### ..# .#. .#. .#.
56 .#. #.# .#. #.# .#.
57 .#. #.# .## ..# ##.
58 . # . # .
59 .. .# .. .# #.
60 ..# .#. #.. .#. ..#
61 ... ### ... ### ...
62 #.. .#. ..# .#. #..
63 ##. ..# .#. ... .#.
64 .#. #.# ### #.. .##
65 .#. #.# ### #.# #.#
66 ##. #.# ##. #.# ##.
67 .## #.. #.. #.. .##
68 ##. #.# #.# #.# ##.
69 ### #.. ##. #.. ###
70 ### #.. ##. #.. #..
71 .## #.. #.# #.# .##
72 #.# #.# ### #.# #.#
73 ### .#. .#. .#. ###
74 ..# ..# ..# #.# .#.
75 #.# #.# ##. #.# #.#
76 #.. #.. #.. #.. ###
77 #...# ##.## #.#.# #...# #...#
78 #..# ##.# #.## #..# #..#
79 .##. #..# #..# #..# .##.
80 ##. #.# ##. #.. #..
81 .##. #..# #..# #.## .###
82 ##. #.# ##. #.# #.#
83 .## #.. .#. ..# ##.
84 ### .#. .#. .#. .#.
85 #.# #.# #.# #.# ###
86 #.# #.# #.# #.# .#.
87 #...# #...# #.#.# ##.## #...#
88 #.# #.# .#. #.# #.#
89 #.# #.# .#. .#. .#.
90 ### ..# .#. #.. ###
91 ## #. #. #. ##
92 #.. #.. .#. ..# ..#
93 ## .# .# .# ##
94 .#. #.# ... ... ...
95 ... ... ... ... ###
96 #. .# .. .. ..
97 ... .## #.# #.# .##
98 #.. ##. #.# #.# ##.
99 ... .## #.. #.. .##
100 ..# .## #.# #.# .##
101 ... .#. ### #.. .##
102 .# #. ## #. #.
103 .## #.# .## ..# ##.
104 #.. ##. #.# #.# #.#
105 # . # # #
106 .# .. .# .# #.
107 #.. #.# ##. #.# #.#
108 # # # # #
109 ..... ##.#. #.#.# #.#.# #.#.#
110 ... ##. #.# #.# #.#
111 ... .#. #.# #.# .#.
112 ... ##. #.# ##. #..
113 ... .## #.# .## ..#
114 ... #.# ##. #.. #..
115 ... .## .#. ..# ##.
116 .#. ### .#. .#. ..#
117 ... #.# #.# #.# .##
118 ... #.# #.# #.# .#.
119 ..... #...# #.#.# #.#.# .#.#.
120 ... #.# .#. .#. #.#
121 ... #.# .## ..# ##.
122 ... ### .#. #.. ###
123 .## .#. ##. .#. .##
124 # # # # #
125 ##. .#. .## .#. ##.
126 .... .#.# #.#. .... ....
128 ... .#.# #.#. #.#. .#.#
129 .#. #.# ##. #.# ##.
130 ### #.. #.. #.. #..
131 ... #.# .#. #.# .#.
132 ... .#. #.# #.# ###
133 .## #.. .#. #.# .#.
134 ... .## ##. #.. .##
136 .#. #.# ### #.# .#.
137 #.. .#. .#. #.# #.#
139 ### #.# #.# #.# #.#
140 ... ### #.# #.# #.#
141 ... .#. #.# ##. #..
142 ### #.. .#. #.. ###
143 ... .## #.# #.# .#.
144 ... ### .#. .#. .##
145 .#. ### #.# ### .#.
147 .#. #.# #.# .#. #.#
148 ..... .#.#. #...# #.#.# .#.#.
156 ..# .#. ..# ... ###
157 ..# ### .#. ### #..
158 #.. .#. #.. ... ###
168 ..## ..#. #.#. .##. ..#.
174 . . . . .
176 ##. ##. ... ... ...
177 .#. ### .#. ... ###
178 ##. .#. ##. ... ...
179 ##. .## ##. ... ...
181 ... #.# #.# ##. #..
183 . . # . .
184 ... #.. ##. #.. ...
189 ..# .#. .#. .#. #..
190 ..... .#.#. #.#.# .#.#. .....
215 ... #.# .#. #.# ...
247 ... .#. ### .#. ...
)";

struct Accent {
    const char* medium[2];  // two rows, 5 columns
    const char* small;      // one row, 3 columns
};

constexpr Accent kGrave{{".#...", "..#.."}, "#.."};
constexpr Accent kAcute{{"...#.", "..#.."}, "..#"};
constexpr Accent kCircumflex{{"..#..", ".#.#."}, ".#."};
constexpr Accent kTilde{{".#..#", "#.##."}, "##."};
constexpr Accent kDiaeresis{{".#.#.", "....."}, "#.#"};
constexpr Accent kRing{{"..#..", ".#.#."}, ".#."};
constexpr Accent kCedilla{{"..#..", ".#..."}, ".#."};

// Latin-1 letters 192 to 255 as base letter plus accent (cedilla goes below).
struct Composed {
    int code;
    char base;
    const Accent* accent;
};

constexpr Composed kComposed[] = {
    {192, 'A', &kGrave},     {193, 'A', &kAcute},     {194, 'A', &kCircumflex},
    {195, 'A', &kTilde},     {196, 'A', &kDiaeresis}, {197, 'A', &kRing},
    {199, 'C', &kCedilla},   {200, 'E', &kGrave},     {201, 'E', &kAcute},
    {202, 'E', &kCircumflex}, {203, 'E', &kDiaeresis}, {204, 'I', &kGrave},
    {205, 'I', &kAcute},     {206, 'I', &kCircumflex}, {207, 'I', &kDiaeresis},
    {209, 'N', &kTilde},     {210, 'O', &kGrave},     {211, 'O', &kAcute},
    {212, 'O', &kCircumflex}, {213, 'O', &kTilde},    {214, 'O', &kDiaeresis},
    {217, 'U', &kGrave},     {218, 'U', &kAcute},     {219, 'U', &kCircumflex},
    {220, 'U', &kDiaeresis}, {221, 'Y', &kAcute},     {224, 'a', &kGrave},
    {225, 'a', &kAcute},     {226, 'a', &kCircumflex}, {227, 'a', &kTilde},
    {228, 'a', &kDiaeresis}, {229, 'a', &kRing},      {231, 'c', &kCedilla},
    {232, 'e', &kGrave},     {233, 'e', &kAcute},     {234, 'e', &kCircumflex},
    {235, 'e', &kDiaeresis}, {236, 'i', &kGrave},     {237, 'i', &kAcute},
    {238, 'i', &kCircumflex}, {239, 'i', &kDiaeresis}, {241, 'n', &kTilde},
    {242, 'o', &kGrave},     {243, 'o', &kAcute},     {244, 'o', &kCircumflex},
    {245, 'o', &kTilde},     {246, 'o', &kDiaeresis}, {249, 'u', &kGrave},
    {250, 'u', &kAcute},     {251, 'u', &kCircumflex}, {252, 'u', &kDiaeresis},
    {253, 'y', &kAcute},     {255, 'y', &kDiaeresis},
};

uint8_t RowBits(const std::string& picture, int firstColumn) {
    uint8_t bits = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        const int column = firstColumn + static_cast<int>(i);
        if (picture[i] == '#' && column < 8) bits |= static_cast<uint8_t>(0x80 >> column);
    }
    return bits;
}

// Reads "code row row ..." lines; each row picture starts at `firstColumn` (0-based).
void ParsePictures(const char* text, int firstColumn, FontTable& table, bool proportional,
                   uint16_t height) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int code = 0;
        if (!(fields >> code) || code < 1 || code > 255) continue;
        Glyph glyph;
        std::string row;
        int index = 0;
        size_t pictureWidth = 0;
        while (fields >> row && index < 10) {
            glyph.rows[static_cast<size_t>(index++)] = RowBits(row, firstColumn);
            pictureWidth = row.size();
        }
        glyph.height = height;
        glyph.width = proportional ? static_cast<uint16_t>(pictureWidth + 1) : 6;
        table[static_cast<size_t>(code)] = glyph;
    }
}

// The small-font picture of a glyph that has none drawn: the medium glyph reduced to 5 rows
// (rows 1, 3, 4, 5 and 7 of its 7) and 3 columns (each a pair of medium columns OR-ed).
Glyph ReduceToSmall(const Glyph& medium) {
    static constexpr int kRowsKept[5] = {0, 2, 3, 4, 6};
    Glyph small;
    small.height = 6;
    small.width = 4;
    for (int r = 0; r < 5; ++r) {
        const uint8_t source = medium.rows[static_cast<size_t>(kRowsKept[r])];
        uint8_t bits = 0;
        if (source & 0x60) bits |= 0x40;  // columns 2-3
        if (source & 0x10) bits |= 0x20;  // column 4
        if (source & 0x0C) bits |= 0x10;  // columns 5-6
        small.rows[static_cast<size_t>(r)] = bits;
    }
    return small;
}

void ComposeMedium(FontTable& table) {
    for (const Composed& c : kComposed) {
        const Glyph& base = table[static_cast<size_t>(static_cast<unsigned char>(c.base))];
        Glyph glyph = base;
        const bool below = c.accent == &kCedilla;
        if (below) {
            glyph.rows[7] = RowBits(c.accent->medium[1], 1);
        } else if (c.base >= 'a') {
            glyph.rows[0] = RowBits(c.accent->medium[0], 1);
            glyph.rows[1] = RowBits(c.accent->medium[1], 1);
            if (c.base == 'i' || c.base == 'y') {
                // 'i' and 'y' lose their own dot or top rows to the accent.
                glyph.rows[2] = base.rows[2];
            }
        } else {
            // Capital: two accent rows, then the letter without its fourth row.
            glyph.rows[0] = RowBits(c.accent->medium[0], 1);
            glyph.rows[1] = RowBits(c.accent->medium[1], 1);
            int target = 2;
            for (int r = 0; r < 7; ++r) {
                if (r == 3) continue;
                glyph.rows[static_cast<size_t>(target++)] = base.rows[static_cast<size_t>(r)];
            }
        }
        table[static_cast<size_t>(c.code)] = glyph;
    }
}

void ComposeSmall(FontTable& table) {
    for (const Composed& c : kComposed) {
        const Glyph& base = table[static_cast<size_t>(static_cast<unsigned char>(c.base))];
        Glyph glyph = base;
        const uint8_t accent = RowBits(c.accent->small, 1);
        if (c.accent == &kCedilla) {
            glyph.rows[4] = static_cast<uint8_t>(glyph.rows[4] | accent);
        } else if (c.base >= 'a') {
            glyph.rows[0] = accent;
        } else {
            // Capital: accent row, then the letter without its third row.
            glyph.rows[0] = accent;
            glyph.rows[1] = base.rows[0];
            glyph.rows[2] = base.rows[1];
            glyph.rows[3] = base.rows[3];
            glyph.rows[4] = base.rows[4];
        }
        table[static_cast<size_t>(c.code)] = glyph;
    }
}

FontTable BuildMedium() {
    FontTable table{};
    ParsePictures(kMediumPictures, 1, table, false, 8);
    ComposeMedium(table);
    for (size_t code = 1; code < 256; ++code) {
        if (table[code].height == 0) {
            // Codes without a design of their own show an outlined box, as unknown codes do.
            Glyph box;
            box.width = 6;
            box.height = 8;
            const uint8_t edge = RowBits("#####", 1), side = RowBits("#...#", 1);
            box.rows = {0, edge, side, side, side, side, edge, 0, 0, 0};
            table[code] = box;
        }
    }
    return table;
}

FontTable BuildSmall(const FontTable& medium) {
    FontTable table{};
    ParsePictures(kSmallPictures, 1, table, true, 6);
    ComposeSmall(table);
    for (size_t code = 1; code < 256; ++code) {
        if (table[code].height == 0) table[code] = ReduceToSmall(medium[code]);
    }
    table[174].width = 0;
    return table;
}

// The large font draws each medium design one pixel wider where strokes are vertical and spaced
// over 10 rows: rows 1 to 7 of the medium picture become rows 2 to 8, columns 2 to 6 become 2 to
// 7 with the middle column doubled.
FontTable BuildLarge(const FontTable& medium) {
    FontTable table{};
    for (size_t code = 1; code < 256; ++code) {
        Glyph glyph;
        glyph.width = 8;
        glyph.height = 10;
        for (int r = 0; r < 8; ++r) {
            const uint8_t m = medium[code].rows[static_cast<size_t>(r)];
            uint8_t bits = 0;
            // medium columns 2..6 are bits 6..2; spread to large columns 2..7 (bits 6..1)
            if (m & 0x40) bits |= 0x40;
            if (m & 0x20) bits |= 0x20;
            if (m & 0x10) bits |= 0x18;
            if (m & 0x08) bits |= 0x04;
            if (m & 0x04) bits |= 0x02;
            if (m & 0x80) bits |= 0x80;
            glyph.rows[static_cast<size_t>(r + 1)] = bits;
        }
        table[code] = glyph;
    }
    return table;
}

}  // namespace

const FontTable& MediumFont() {
    static const FontTable table = BuildMedium();
    return table;
}

const FontTable& SmallFont() {
    static const FontTable table = BuildSmall(MediumFont());
    return table;
}

const FontTable& LargeFont() {
    static const FontTable table = BuildLarge(MediumFont());
    return table;
}

const FontTable* FontByNumber(int number) {
    switch (number) {
        case kSmallFontNumber: return &SmallFont();
        case kMediumFontNumber: return &MediumFont();
        case kLargeFontNumber: return &LargeFont();
        default: return nullptr;
    }
}

int DrawText(const FontTable& font, std::string_view text, int x, int y, const CellPixelFn& pixel) {
    int advance = 0;
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        if (code == 0) break;
        const Glyph& glyph = font[code];
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                pixel(x + advance + column, y + row, glyph.Ink(column, row));
            }
        }
        advance += glyph.width;
    }
    return advance;
}

int TextWidth(const FontTable& font, std::string_view text) {
    int width = 0;
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        if (code == 0) break;
        width += font[code].width;
    }
    return width;
}

}  // namespace qor::graphics
