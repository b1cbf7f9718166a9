/*
 * Writes a PDF to a device piece by piece while its pages are drawn, so finished pages need not
 * stay in memory. After create(), every page is a beginPage(), its text() and line() calls and an
 * endPage(); finish() comes once at the end. Characters become glyph ids that name a font and a
 * glyph in it, and looking one up also notes it for embedding. Positions are given from the top of
 * the page and turned over, as PDF counts from the bottom. A failed write is remembered and told
 * by finish().
 */
#include "PdfDocument.h"

#include "PdfFont.h"

#include <QGlyphRun>
#include <QIODevice>
#include <QRawFont>
#include <QTextLayout>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace {
// Marks a character not looked up yet, unlike kNone, which is the finding that it has no glyph. No
// real id equals it, since findGlyph() keeps the font index below 0xFFFF.
constexpr quint32 kUnknown = 0xFFFFFFFFu;

// The first objects of every file; the pages follow, two objects each, then the fonts.
enum Object : int { kCatalog = 1, kPageTree, kResources, kInfo, kFirstPage };

// A number as PDF writes it: to the hundredth, without a trailing zero.
void appendNumber(QByteArray& out, double value) {
    // Worked in whole hundredths, as PDF allows no exponent: -12.5 becomes 1250 after the sign and
    // is written -12.5, and 0.05 keeps its inner zero. The sign is tested after rounding, so
    // -0.004 comes out as 0 and not as -0.
    qint64 v = std::llround(value * 100);
    if (v < 0) {
        out += '-';
        v = -v;
    }
    out += QByteArray::number(v / 100);
    if (const qint64 f = v % 100) {
        out += '.';
        out += char('0' + f / 10);
        if (f % 10)
            out += char('0' + f % 10);
    }
}

// A glyph's two bytes in a string: those that end the string, escape or end a line escaped.
void appendGlyph(QByteArray& out, quint16 glyph) {
    // High byte first, the order in which the Identity-H encoding reads a code. A bare carriage
    // return inside a string would be read as a line feed and so change the glyph, hence the
    // escapes.
    for (const char byte : {char(glyph >> 8), char(glyph & 0xFF)}) {
        switch (byte) {
        case '(':
        case ')':
        case '\\':
            out += '\\';
            out += byte;
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += byte;
        }
    }
}

// Highest digit first and padded to `digits`: 0x41 with four digits gives 0041.
void appendHex(QByteArray& out, quint32 value, int digits) {
    static const char hex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += hex[(value >> shift) & 0xF];
}

// Calls `f` with each character of `text`; false at a lone surrogate.
template <typename F> bool forEachChar(QStringView text, F&& f) {
    // It also ends with false as soon as `f` returns false, which covers() and elided() use to
    // stop early. A surrogate pair is handed over as one character.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c))
            return false;
        if (!f(c))
            return false;
    }
    return true;
}

// A character's text needs no shaping: it is neither a mark to combine nor a control, and
// is written left to right.
bool standsAlone(char32_t c) {
    // Glyphs are placed one by one with their own advances, so a character that joins its
    // neighbours or reorders them cannot be set correctly; findGlyph() treats it as having no
    // glyph.
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
        return false;
    default:
        break;
    }
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
        return false;
    default:
        return true;
    }
}
} // namespace

std::unique_ptr<PdfDocument> PdfDocument::create(const QFont& font, QIODevice* out) {
    std::unique_ptr<PdfFont> first = PdfFont::of(QRawFont::fromFont(font));
    // A document therefore has at least one font, and findGlyph() can use m_fonts.front() without
    // a check.
    if (!first)
        return nullptr;
    return std::unique_ptr<PdfDocument>(new PdfDocument(font, std::move(first), out));
}

// m_offsets is indexed by object number. Slot 0 is the table's free entry and 1 to 4 are held for
// the first objects, which finish() writes last, so the first page starts at 5.
PdfDocument::PdfDocument(const QFont& font, std::unique_ptr<PdfFont> first, QIODevice* out)
    : m_qfont(font), m_bmp(0x10000, kUnknown), m_out(out), m_offsets(kFirstPage, 0) {
    m_fonts.push_back(std::move(first));
    // The second line is a comment of bytes above 127, by which programs that move files recognise
    // this one as binary.
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

PdfDocument::~PdfDocument() = default;

quint32 PdfDocument::glyph(char32_t c) {
    if (c < 0x10000) {
        // The reference stays good across findGlyph(), which never resizes m_bmp. A result of
        // kNone is stored too, so a character without a glyph is searched for only once.
        quint32& g = m_bmp[c];
        if (g == kUnknown)
            g = findGlyph(c);
        return g;
    }
    for (const auto& [known, g] : m_astral)
        if (known == c)
            return g;
    m_astral.emplace_back(c, findGlyph(c));
    return m_astral.back().second;
}

// Tries the document's own font first, then the one Qt would fall back to. The id has the font's
// index in the upper 16 bits and the glyph in the lower: glyph 0x24 of the second font is
// 0x00010024.
quint32 PdfDocument::findGlyph(char32_t c) {
    if (!standsAlone(c))
        return kNone;
    const auto found = [&](size_t index, quint16 g) {
        // Noted at lookup, so glyphs that were only measured are counted as used as well.
        m_fonts[index]->use(g, c);
        return quint32(index) << 16 | g;
    };
    if (const quint16 g = m_fonts.front()->glyph(c))
        return found(0, g);
    // The font Qt itself falls back to for the character.
    QTextLayout layout(QString::fromUcs4(&c, 1), m_qfont);
    // Laying out the single character makes Qt choose a font for it. Without exactly one run there
    // is no single font to take, and the character counts as not drawable.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1)
        return kNone;
    const QRawFont raw = runs.front().rawFont();
    // A fallback met before is used again, so it is embedded once.
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i]->same(raw)) {
            const quint16 g = m_fonts[i]->glyph(c);
            return g ? found(i, g) : kNone;
        }
    std::unique_ptr<PdfFont> fallback = PdfFont::of(raw);
    if (!fallback || m_fonts.size() >= 0xFFFF)
        return kNone;
    const quint16 g = fallback->glyph(c);
    if (!g)
        return kNone;
    // Added only when it has the glyph, or the file would carry a font nothing is drawn with.
    m_fonts.push_back(std::move(fallback));
    return found(m_fonts.size() - 1, g);
}

// `glyph` must be an id of a real glyph, not kNone: its upper half is used as an index without a
// check.
double PdfDocument::advance(quint32 glyph, double size) {
    return m_fonts[glyph >> 16]->advance(quint16(glyph & 0xFFFF), size);
}

// text() leaves out characters without a glyph and says nothing, so a caller that must not lose
// any asks here first.
bool PdfDocument::covers(QStringView text) {
    return forEachChar(text, [&](char32_t c) { return glyph(c) != kNone; });
}

// Skips missing glyphs and stops at a lone surrogate just as text() does, so the width is that of
// what would be drawn.
double PdfDocument::width(QStringView text, double size) {
    double w = 0;
    forEachChar(text, [&](char32_t c) {
        if (const quint32 g = glyph(c); g != kNone)
            w += advance(g, size);
        return true;
    });
    return w;
}

QString PdfDocument::elided(const QString& text, double size, double width) {
    if (this->width(text, size) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    // With a width of 50, an ellipsis of 10 and characters of 15 there is room for 40: two fit at
    // 30, the third would make 45. If even the ellipsis is too wide, the room is negative and the
    // ellipsis is returned alone.
    const double room = width - this->width(ellipsis, size);
    double w = 0;
    qsizetype end = 0;
    forEachChar(text, [&](char32_t c) {
        if (const quint32 g = glyph(c); g != kNone)
            w += advance(g, size);
        if (w > room)
            return false;
        // Counts UTF-16 units, since left() cuts by them; a pair is kept or dropped whole.
        end += QChar::requiresSurrogates(c) ? 2 : 1;
        return true;
    });
    return text.left(end) + ellipsis;
}

// A page's content starts with no font and the default drawing state, whatever the page before had
// set. The values of -1 match no real font or weight, so the first text() writes both again.
void PdfDocument::beginPage(QSizeF size) {
    m_pageSize = size;
    m_content.clear();
    m_inText = false;
    m_size = 0;
    m_face = -1;
    m_bold = -1;
}

void PdfDocument::text(QPointF baseline, double size, bool bold, QStringView text) {
    if (!m_inText) {
        m_content += "BT\n";
        m_inText = true;
        // BT puts the text position back to the origin, so the next offset is reckoned from there.
        m_at = QPointF(0, 0);
    }
    if (int(bold) != m_bold) {
        // Qt's own bold for a face that has none: the glyphs stroked as well as filled.
        if (bold) {
            // Mode 2 fills and strokes, mode 0 only fills. Bold at size 9 is stroked 0.3 wide.
            m_content += "2 Tr ";
            appendNumber(m_content, size / 30);
            m_content += " w\n";
        } else {
            m_content += "0 Tr\n";
        }
        m_bold = int(bold);
    }
    // The text in runs of one font each, the first from `baseline`, each next where the
    // one before it ends.
    QPointF at(baseline.x(), m_pageSize.height() - baseline.y());
    bool open = false;
    const auto close = [&] {
        if (open)
            m_content += ")Tj\n";
        open = false;
    };
    forEachChar(text, [&](char32_t c) {
        const quint32 g = glyph(c);
        if (g == kNone)
            return true;
        const int face = int(g >> 16);
        if (!open || face != m_face) {
            close();
            // Font and size stay in force between strings and are written only when one of them
            // differs from the last set.
            if (face != m_face || size != m_size) {
                m_content += "/F" + QByteArray::number(face + 1) + ' ';
                appendNumber(m_content, size);
                m_content += " Tf\n";
                m_face = face;
                m_size = size;
            }
            // Td moves from the start of the string before, not from its end, which is why m_at
            // keeps that start. After one begun at x 40, a string at x 100 on the same baseline is
            // written with 60 0 Td.
            appendNumber(m_content, at.x() - m_at.x());
            m_content += ' ';
            appendNumber(m_content, at.y() - m_at.y());
            m_content += " Td(";
            m_at = at;
            open = true;
        }
        appendGlyph(m_content, quint16(g & 0xFFFF));
        at.rx() += advance(g, size);
        return true;
    });
    close();
}

void PdfDocument::line(QPointF from, QPointF to, double width) {
    // Paths may not be drawn inside a text object, so it is ended here; the next text() opens
    // another.
    if (m_inText) {
        m_content += "ET\n";
        m_inText = false;
    }
    const double h = m_pageSize.height();
    appendNumber(m_content, width);
    m_content += " w ";
    appendNumber(m_content, from.x());
    m_content += ' ';
    appendNumber(m_content, h - from.y());
    m_content += " m ";
    appendNumber(m_content, to.x());
    m_content += ' ';
    appendNumber(m_content, h - to.y());
    m_content += " l S\n";
    m_bold = -1; // the width of a bold stroke is to be set again
}

namespace {
// zlib's stream, which is what a PDF holds; qCompress puts the length before it.
QByteArray packed(const QByteArray& data) {
    return qCompress(data, 6).mid(4);
}
} // namespace

void PdfDocument::endPage() {
    if (m_inText)
        m_content += "ET\n";
    // Packing the content takes most of the time: the pages are packed side by side, and
    // written in their order as they are done.
    const int content = int(m_offsets.size());
    // Reserves two object numbers, the content's and after it the page's: 5 and 6 for the first
    // page, 7 and 8 for the second. Their offsets are filled in when they are written.
    m_offsets.resize(size_t(content) + 2, 0);
    // The size goes along with the content, since beginPage() will have changed m_pageSize by the
    // time this page is written.
    m_pending.push_back(
        Pending{content, m_pageSize, QtConcurrent::run(packed, std::exchange(m_content, {}))});
    // Limits how many packed pages wait in memory: with 8 threads the 17th makes the oldest be
    // written first.
    if (m_pending.size() > size_t(2 * std::max(1, QThreadPool::globalInstance()->maxThreadCount())))
        writeOldestPage();
}

// result() waits if the page is not packed yet. Taking pages only from the front keeps m_pages in
// reading order.
void PdfDocument::writeOldestPage() {
    Pending p = std::move(m_pending.front());
    m_pending.pop_front();
    writePacked(p.content, p.packed.result());
    const int page = p.content + 1;
    startObject(page);
    // Objects 2 and 3, the page tree and the resources, are named here long before finish() writes
    // them; PDF finds objects through the table of offsets, so their order in the file is free.
    QByteArray dict = "<<\n/Type /Page\n/Parent 2 0 R\n/MediaBox [0 0 ";
    appendNumber(dict, p.size.width());
    dict += ' ';
    appendNumber(dict, p.size.height());
    dict +=
        "]\n/Resources 3 0 R\n/Contents " + QByteArray::number(p.content) + " 0 R\n>>\nendobj\n";
    write(dict);
    m_pages.push_back(page);
}

// The number must already have its slot in m_offsets. The offset is taken before the first byte is
// written, as the table has to point at the number itself.
int PdfDocument::startObject(int number) {
    m_offsets[size_t(number)] = m_written;
    write(QByteArray::number(number) + " 0 obj\n");
    return number;
}

// Nothing more is written after the first failure. Positions come from a count of its own and not
// from the device, so the offsets start at 0 wherever the device stood.
void PdfDocument::write(const QByteArray& bytes) {
    if (m_failed)
        return;
    if (m_out->write(bytes) != bytes.size())
        m_failed = true;
    m_written += bytes.size();
}

void PdfDocument::writeStream(int number, const QByteArray& data, const QByteArray& extra) {
    writePacked(number, packed(data), extra);
}

// `extra` holds further dictionary entries and must end with a line break, as the closing brackets
// follow it directly.
void PdfDocument::writePacked(int number, const QByteArray& packed, const QByteArray& extra) {
    startObject(number);
    write("<<\n/Length " + QByteArray::number(packed.size()) + "\n/Filter /FlateDecode\n" + extra +
          ">>\nstream\n");
    write(packed);
    write("\nendstream\nendobj\n");
}

// Fills five consecutive objects from `first`: the font, its descendant, the descriptor, the font
// file and the map back to Unicode. finish() must reserve exactly as many.
bool PdfDocument::writeFont(const PdfFont& font, int first) {
    const std::optional<PdfFont::Embedded> e = font.embed(first);
    if (!e)
        return false;
    const auto ref = [&](int k) { return QByteArray::number(first + k) + " 0 R"; };
    startObject(first);
    write("<<\n/Type /Font\n/Subtype /Type0\n/BaseFont /" + e->name +
          "\n/Encoding /Identity-H\n/DescendantFonts [" + ref(1) + "]\n/ToUnicode " + ref(4) +
          "\n>>\nendobj\n");
    startObject(first + 1);
    // Identity here and in the encoding above means that the two bytes in a page's text are the
    // glyph's number, which is what appendGlyph() writes. The Unicode map is what lets a reader
    // copy or search the text.
    write("<<\n/Type /Font\n/Subtype /CIDFontType2\n/BaseFont /" + e->name +
          "\n/CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>>\n"
          "/FontDescriptor " +
          ref(2) + "\n/CIDToGIDMap /Identity\n/DW 1000\n/W " + e->widths + "\n>>\nendobj\n");
    startObject(first + 2);
    write("<<\n/Type /FontDescriptor\n/FontName /" + e->name + '\n' + e->descriptor +
          "/FontFile2 " + ref(3) + "\n>>\nendobj\n");
    // Length1 is the size of the font file before packing, while Length in the same dictionary is
    // the packed size.
    writeStream(first + 3, e->fontFile,
                "/Length1 " + QByteArray::number(e->fontFile.size()) + '\n');
    writeStream(first + 4, e->toUnicode);
    return true;
}

// The order matters: the waiting pages first, then the fonts, whose used glyphs are complete only
// now, then the objects that list both, and last the table, which needs every offset.
bool PdfDocument::finish(const QString& title) {
    while (!m_pending.empty())
        writeOldestPage();
    // Five objects for each font, after the pages.
    QByteArray fonts;
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        const int first = int(m_offsets.size());
        m_offsets.resize(m_offsets.size() + 5, 0);
        // Stops without writing the table, so what has been written so far is not a complete PDF.
        if (!writeFont(*m_fonts[i], first))
            return false;
        // The same names, F1 for the first font and so on, as text() puts into the pages.
        fonts += "/F" + QByteArray::number(qulonglong(i) + 1) + ' ' + QByteArray::number(first) +
                 " 0 R ";
    }
    startObject(kResources);
    write("<<\n/Font <<" + fonts + ">>\n>>\nendobj\n");
    startObject(kCatalog);
    write("<<\n/Type /Catalog\n/Pages 2 0 R\n>>\nendobj\n");
    startObject(kPageTree);
    QByteArray kids;
    for (const int page : m_pages)
        kids += QByteArray::number(page) + " 0 R\n";
    write("<<\n/Type /Pages\n/Kids [\n" + kids + "]\n/Count " +
          QByteArray::number(qulonglong(m_pages.size())) + "\n>>\nendobj\n");
    startObject(kInfo);
    // FEFF marks the title as UTF-16 with the high byte first; 月, U+6708, makes it FEFF6708.
    QByteArray utf16 = "FEFF";
    for (const QChar c : title)
        appendHex(utf16, c.unicode(), 4);
    write("<<\n/Title <" + utf16 + ">\n/Producer (Quillory)\n>>\nendobj\n");

    // Taken before the table is written, since startxref has to give the position where it begins.
    const qint64 xref = m_written;
    QByteArray table =
        "xref\n0 " + QByteArray::number(qulonglong(m_offsets.size())) + "\n0000000000 65535 f \n";
    // An entry must be exactly 20 bytes long, hence the ten padded digits and the space before the
    // line break. The free entry for object 0 is already in place, so this starts at 1.
    for (size_t i = 1; i < m_offsets.size(); ++i)
        table += QByteArray::number(m_offsets[i]).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<<\n/Size " + QByteArray::number(qulonglong(m_offsets.size())) +
             "\n/Root 1 0 R\n/Info 4 0 R\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    write(table);
    return !m_failed;
}
