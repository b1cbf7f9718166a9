/*
 * Wraps one TrueType face for HarfBuzz, which reads the font's tables through QRawFont, and turns
 * it into the strings a PDF font object needs. of() builds the face, then use() records in m_text
 * which glyphs are drawn and for which character. embed() takes the subset, the widths and the
 * character map from that one record, so a glyph not passed to use() beforehand is missing from
 * all three.
 */
#include "PdfFont.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <cmath>

namespace {

qint16 int16At(const QByteArray& table, qsizetype at) {
    if (table.size() < at + 2)
        return 0;
    // Big-endian, and signed only after both bytes are joined: FF 38 gives 0xFF38, which is -200.
    // Going through quint8 keeps a byte above 0x7F from spreading its sign over the other.
    return qint16(quint16(quint8(table[at]) << 8 | quint8(table[at + 1])));
}

// Pads but does not cut: 0x41 gives "0041", while a value above 0xFFFF would come out longer than
// four digits, so callers split such characters first.
QByteArray hex4(quint32 value) {
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

// The widths of the glyphs drawn, in thousandths of the font's size, each run of
// neighbouring glyphs as one array.
QByteArray widthsOf(const std::vector<char32_t>& used, const std::vector<qint32>& advance,
                    double upem) {
    QByteArray out = "[";
    for (size_t g = 0; g < used.size(); ++g) {
        if (!used[g])
            continue;
        out += QByteArray::number(qulonglong(g)) + " [";
        // Moves the outer loop's own index. It stops on an unused glyph or at the end, so the
        // outer ++g skips nothing drawn. With 2048 units per em, glyphs 3, 4 and 7 of advances
        // 1024, 2048 and 512 give "3 [500 1000 ]" and "7 [250 ]".
        for (; g < used.size() && used[g]; ++g)
            out += QByteArray::number(std::lround(advance[g] * 1000.0 / upem)) + ' ';
        out += "]\n";
    }
    return out + "]";
}

// The map from each glyph drawn back to its character, for finding and copying the text.
QByteArray toUnicodeOf(const std::vector<char32_t>& used) {
    QByteArray pairs;
    int count = 0;
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    const auto flush = [&] {
        if (count == 0)
            return;
        out += QByteArray::number(count) + " beginbfchar\n" + pairs + "endbfchar\n";
        pairs.clear();
        count = 0;
    };
    for (size_t g = 0; g < used.size(); ++g) {
        if (!used[g])
            continue;
        pairs += '<';
        pairs += hex4(quint32(g));
        pairs += "> <";
        // The map's values are UTF-16, so U+20000 is written as the pair D840 DC00.
        if (QChar::requiresSurrogates(used[g])) {
            pairs += hex4(QChar::highSurrogate(used[g]));
            pairs += hex4(QChar::lowSurrogate(used[g]));
        } else {
            pairs += hex4(used[g]);
        }
        pairs += ">\n";
        // A CMap block may hold at most 100 entries: 250 glyphs make blocks of 100, 100 and 50,
        // the last from the flush after the loop.
        if (++count == 100)
            flush();
    }
    flush();
    return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}
} // namespace

PdfFont::~PdfFont() {
    hb_font_destroy(m_font);
    hb_face_destroy(m_face);
    // The tables go last, since the face may still point into them. of() can give up before m_font
    // exists; HarfBuzz ignores a null there.
    for (const auto& [tag, blob] : m_tables)
        hb_blob_destroy(blob);
}

hb_blob_t* PdfFont::tableOf(hb_face_t*, unsigned tag, void* data) {
    PdfFont& f = *static_cast<PdfFont*>(data);
    for (const auto& [known, blob] : f.m_tables)
        if (known == tag)
            return hb_blob_reference(blob);
    char name[5] = {};
    hb_tag_to_string(tag, name);
    const QByteArray table = f.m_raw.fontTable(name);
    if (table.isEmpty())
        return nullptr;
    // Copied, because `table` dies on return. m_tables keeps the reference made here, and the
    // caller gets one of its own to release.
    hb_blob_t* blob = hb_blob_create(table.constData(), uint(table.size()),
                                     HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
    f.m_tables.emplace_back(tag, blob);
    return hb_blob_reference(blob);
}

std::unique_ptr<PdfFont> PdfFont::of(const QRawFont& raw) {
    if (!raw.isValid() || raw.fontTable("loca").isEmpty() || raw.fontTable("glyf").isEmpty())
        return nullptr;
    std::unique_ptr<PdfFont> f(new PdfFont);
    f->m_raw = raw;
    // HarfBuzz keeps this raw pointer for later table requests, so the object has to stay at its
    // address as long as the face lives.
    f->m_face = hb_face_create_for_tables(tableOf, f.get(), nullptr);
    const unsigned glyphs = hb_face_get_glyph_count(f->m_face);
    // Glyph numbers are held in 16 bits, so 0x10000 glyphs, the last being 0xFFFF, is the most
    // that fits.
    if (glyphs == 0 || glyphs > 0x10000)
        return nullptr;
    f->m_upem = hb_face_get_upem(f->m_face);
    f->m_font = hb_font_create(f->m_face);
    f->m_advance.assign(glyphs, -1);
    f->m_text.assign(glyphs, 0);
    return f;
}

quint16 PdfFont::glyph(char32_t c) const {
    hb_codepoint_t found = 0;
    return hb_font_get_nominal_glyph(m_font, c, &found) ? quint16(found) : 0;
}

bool PdfFont::same(const QRawFont& other) const {
    return m_raw.familyName() == other.familyName() && m_raw.styleName() == other.styleName();
}

void PdfFont::use(quint16 glyph, char32_t c) {
    // The first character wins: when two share a glyph, copied text shows the one drawn first.
    // `glyph` is not checked and must be below the face's glyph count.
    if (m_text[glyph] == 0)
        m_text[glyph] = c;
}

double PdfFont::advance(quint16 glyph, double size) {
    qint32& a = m_advance[glyph];
    // Asked once per glyph and kept in font units, as a new HarfBuzz font is scaled to its units
    // per em. An advance of 1024 out of 2048 at size 12 gives 6.
    if (a < 0)
        a = hb_font_get_glyph_h_advance(m_font, glyph);
    return a * size / m_upem;
}

std::optional<PdfFont::Embedded> PdfFont::embed(int index) const {
    // The font, cut down to the glyphs drawn; each keeps its number, so a glyph's number
    // in the pages is its number in the font.
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        return std::nullopt;
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    // Glyph 0, the missing-character glyph, is kept even when no page draws it.
    hb_set_add(glyphs, 0);
    for (size_t g = 0; g < m_text.size(); ++g)
        if (m_text[g])
            hb_set_add(glyphs, hb_codepoint_t(g));
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_face_t* subset = hb_subset_or_fail(m_face, input);
    hb_subset_input_destroy(input);
    if (!subset)
        return std::nullopt;
    hb_blob_t* blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    // A deep copy, needed because `data` belongs to the blob released next.
    const QByteArray fontFile(data, qsizetype(length));
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    if (fontFile.isEmpty())
        return std::nullopt;

    // A PostScript name has no spaces; the six capitals before it mark a subset.
    char psName[128] = {};
    unsigned psLength = sizeof psName;
    hb_ot_name_get_utf8(m_face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &psLength,
                        psName);
    // The index makes the last two letters of the tag: 0 gives "QLRYAA+", 27 gives "QLRYBB+". They
    // repeat after 676 fonts.
    QByteArray name = "QLRY";
    name += char('A' + index / 26 % 26);
    name += char('A' + index % 26);
    name += '+';
    for (const char c : QByteArray(psName))
        if (uchar(c) < 0x80 && QChar::isLetterOrNumber(uchar(c)))
            name += c;
    // Seven characters are the tag and its plus sign alone: the face had no PostScript name, or
    // none of its characters was kept.
    if (name.size() == 7)
        name += "Font";

    // A copy, as embed() is const. It fills in glyphs that were used but never measured; unused
    // ones may stay -1, since widthsOf() skips them.
    std::vector<qint32> advance = m_advance;
    for (size_t g = 0; g < advance.size(); ++g)
        if (m_text[g] && advance[g] < 0)
            advance[g] = hb_font_get_glyph_h_advance(m_font, hb_codepoint_t(g));
    const double scale = 1000.0 / m_upem;
    const auto scaled = [&](double v) { return QByteArray::number(std::lround(v * scale)); };
    hb_position_t ascender = 0, descender = 0, capHeight = 0;
    hb_ot_metrics_get_position(m_font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascender);
    hb_ot_metrics_get_position(m_font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descender);
    if (!hb_ot_metrics_get_position(m_font, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight))
        capHeight = ascender;
    const QByteArray head = m_raw.fontTable("head");
    Embedded e;
    e.name = name;
    // The box is four signed numbers in the "head" table, scaled to thousandths like the other
    // values; a table too short for them gives zeros.
    e.descriptor = "/Flags 4\n/FontBBox [" + scaled(int16At(head, 36)) + ' ' +
                   scaled(int16At(head, 38)) + ' ' + scaled(int16At(head, 40)) + ' ' +
                   scaled(int16At(head, 42)) + "]\n/ItalicAngle 0\n/Ascent " + scaled(ascender) +
                   "\n/Descent " + scaled(descender) + "\n/CapHeight " + scaled(capHeight) +
                   "\n/StemV 80\n";
    e.widths = widthsOf(m_text, advance, m_upem);
    e.fontFile = fontFile;
    e.toUnicode = toUnicodeOf(m_text);
    return e;
}
