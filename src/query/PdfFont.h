#pragma once

#include <QByteArray>
#include <QRawFont>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

// One TrueType face as a PDF embeds it: its glyphs and their widths, the character each
// glyph was drawn for, and at the end the pieces of a Type0 font cut down to those glyphs
// (HarfBuzz's subsetter), each glyph keeping its number.
class PdfFont {
public:
    // Null when `raw` has no TrueType outlines, which a PDF embeds as they are.
    static std::unique_ptr<PdfFont> of(const QRawFont& raw);
    ~PdfFont();
    PdfFont(const PdfFont&) = delete;
    PdfFont& operator=(const PdfFont&) = delete;

    // The glyph of `c`; 0 when the face has none.
    quint16 glyph(char32_t c) const;
    bool same(const QRawFont& other) const;
    // Remembers `c` as the text of `glyph`, which the pages draw.
    void use(quint16 glyph, char32_t c);
    // The advance of `glyph` at `size`.
    double advance(quint16 glyph, double size);

    // What the font's objects hold: its name (`index` makes its subset tag), the values of
    // its descriptor, the widths of the glyphs drawn, the subset itself and the map of
    // each glyph back to its character. None when it could not be cut.
    struct Embedded {
        QByteArray name, descriptor, widths, fontFile, toUnicode;
    };
    std::optional<Embedded> embed(int index) const;

private:
    PdfFont() = default;
    static hb_blob_t* tableOf(hb_face_t*, unsigned tag, void* data);

    QRawFont m_raw;
    // Each table HarfBuzz asked for, kept while the face lives: the subsetter holds on to
    // pointers into a table after it let go of the table itself.
    std::vector<std::pair<unsigned, hb_blob_t*>> m_tables;
    hb_face_t* m_face = nullptr;
    hb_font_t* m_font = nullptr;
    double m_upem = 1000;
    std::vector<qint32> m_advance; // in font units, -1 until asked for
    std::vector<char32_t> m_text;  // the character each glyph was drawn for, 0 when unused
};
