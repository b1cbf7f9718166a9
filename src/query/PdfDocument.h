#pragma once

#include <QByteArray>
#include <QFont>
#include <QFuture>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

class PdfFont;
class QIODevice;

// A PDF of text and lines, written page by page onto a device: each text is one string of
// glyphs placed once, where Qt's engine places every glyph on its own. The text is in
// `font`, and a character it lacks in the font Qt would take it from; each font goes in
// as a subset of the glyphs the pages use. Positions are in points from the top left
// corner of the page.
//
// Characters are drawn one glyph each, as Chinese, Latin and digits are: a text that
// needs shaping (joined or reordered letters, combining marks) or a font without TrueType
// outlines is left to Qt's engine, which covers() tells.
class PdfDocument {
public:
    // Null when `font` has no TrueType outlines to embed, or HarfBuzz cannot read it.
    static std::unique_ptr<PdfDocument> create(const QFont& font, QIODevice* out);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Whether every character of `text` can be drawn here.
    bool covers(QStringView text);
    // The width of `text` at `size` points.
    double width(QStringView text, double size);
    // `text`, cut at its end with "…" where it is wider than `width` points at `size`.
    QString elided(const QString& text, double size, double width);

    void beginPage(QSizeF size);
    // Draws `text` from `baseline`, its left end there; synthetic bold when `bold`.
    void text(QPointF baseline, double size, bool bold, QStringView text);
    void line(QPointF from, QPointF to, double width);
    void endPage();
    // Writes the fonts, the page tree and the cross-reference table; false when the
    // device refused a write at any time, or a font could not be cut to its subset.
    [[nodiscard]] bool finish(const QString& title);

private:
    // A character's font (its index) and glyph there; kNone when it cannot be drawn.
    static constexpr quint32 kNone = 0xFFFFFFFEu;
    PdfDocument(const QFont& font, std::unique_ptr<PdfFont> first, QIODevice* out);
    // Where `c` is drawn from, as (font << 16 | glyph), or kNone; remembers `c` as the
    // glyph's text.
    quint32 glyph(char32_t c);
    quint32 findGlyph(char32_t c);
    double advance(quint32 glyph, double size);
    int startObject(int number);
    void write(const QByteArray& bytes);
    void writeStream(int number, const QByteArray& data, const QByteArray& extra = {});
    void writePacked(int number, const QByteArray& packed, const QByteArray& extra = {});
    // Writes the oldest page whose content is packed, waiting for it.
    void writeOldestPage();
    bool writeFont(const PdfFont& font, int first);

    QFont m_qfont;
    std::vector<std::unique_ptr<PdfFont>> m_fonts;
    std::vector<quint32> m_bmp; // glyph() of each character of the first plane, once asked
    std::vector<std::pair<char32_t, quint32>> m_astral; // and of the others
    QIODevice* m_out;
    qint64 m_written = 0;
    bool m_failed = false;
    std::vector<qint64> m_offsets; // of each object, by number
    std::vector<int> m_pages;      // the page objects
    // Pages whose content is being packed on other threads, oldest first: their objects'
    // numbers, their sizes and their packed content.
    struct Pending {
        int content;
        QSizeF size;
        QFuture<QByteArray> packed;
    };
    std::deque<Pending> m_pending;
    QByteArray m_content; // of the page being drawn
    QSizeF m_pageSize;
    // The state of the text being drawn, so that a page says each change once.
    bool m_inText = false;
    double m_size = 0;
    int m_face = -1;
    int m_bold = -1;
    QPointF m_at;
};
