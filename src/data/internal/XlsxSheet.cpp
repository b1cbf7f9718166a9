/*
 * Turns one worksheet of an xlsx workbook held in memory into rows of cell texts. Zip gives
 * minizip callbacks over the caller's byte array and inflates one named part at a time. sheet()
 * fetches the shared strings first, because a cell of type s holds only an index into them, then
 * walks the sheet's XML once and puts each value at its row and column. Whatever sheet() refuses
 * gives the same error and no partial rows.
 */
#include "XlsxSheet.h"

#include <QXmlStreamReader>

#include <optional>

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

namespace XlsxSheet {

namespace {

// No part of a bill's workbook comes near this; a part that inflates beyond it is refused.
constexpr qint64 kMaxPart = 64LL * 1024 * 1024;
// Rows and cells are padded up to the position a file states, so these bounds keep one odd
// reference from asking for a huge list. The last column accepted is IV, index 255.
constexpr qsizetype kMaxRows = 1000000, kMaxColumns = 256;

// The workbook's bytes as minizip's file: reads and seeks within the buffer.
struct Buffer {
    // Borrowed, not copied: the array has to outlive the Buffer and the Zip around it.
    const QByteArray* bytes;
    qint64 at = 0;
};
voidpf ZCALLBACK openBuffer(voidpf opaque, const void*, int) {
    static_cast<Buffer*>(opaque)->at = 0;
    return opaque;
}
uLong ZCALLBACK readBuffer(voidpf, voidpf stream, void* to, uLong size) {
    auto* b = static_cast<Buffer*>(stream);
    // Reads short at the end: with 10 bytes left and 64 asked for, n is 10, and after that 0.
    const qint64 n = std::clamp<qint64>(b->bytes->size() - b->at, 0, qint64(size));
    std::memcpy(to, b->bytes->constData() + b->at, size_t(n));
    b->at += n;
    return uLong(n);
}
uLong ZCALLBACK writeBuffer(voidpf, voidpf, const void*, uLong) {
    return 0;
}
ZPOS64_T ZCALLBACK tellBuffer(voidpf, voidpf stream) {
    return ZPOS64_T(static_cast<Buffer*>(stream)->at);
}
long ZCALLBACK seekBuffer(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* b = static_cast<Buffer*>(stream);
    const qint64 base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? b->at
                        : origin == ZLIB_FILEFUNC_SEEK_END ? b->bytes->size()
                                                           : 0;
    // The offset is unsigned, so a negative one arrives as a huge number and is refused here. The
    // bound, 256 MiB, also keeps the conversion and the sum below from overflowing.
    if (offset > ZPOS64_T(kMaxPart) * 4)
        return -1;
    const qint64 to = base + qint64(offset);
    // The end itself is a valid position: a seek there followed by a tell gives the size.
    if (to < 0 || to > b->bytes->size())
        return -1;
    b->at = to;
    return 0;
}
// Nothing to release: the Buffer belongs to the Zip.
int ZCALLBACK closeBuffer(voidpf, voidpf) {
    return 0;
}
int ZCALLBACK errorBuffer(voidpf, voidpf) {
    return 0;
}

class Zip {
public:
    explicit Zip(const QByteArray& bytes) : m_buffer{&bytes} {
        zlib_filefunc64_def io{};
        io.zopen64_file = openBuffer;
        io.zread_file = readBuffer;
        io.zwrite_file = writeBuffer;
        io.ztell64_file = tellBuffer;
        io.zseek64_file = seekBuffer;
        io.zclose_file = closeBuffer;
        io.zerror_file = errorBuffer;
        io.opaque = &m_buffer;
        // The name is only a label, as openBuffer ignores it and hands back the Buffer. minizip
        // copies the table of functions, so io may be local.
        m_zip = unzOpen2_64("workbook", &io);
    }
    // The body runs while m_buffer still exists, which the close callback's stream points to.
    ~Zip() {
        if (m_zip)
            unzClose(m_zip);
    }
    // minizip holds the address of m_buffer, so a copy would read through the first object's
    // buffer and close the same handle twice.
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;
    bool isOpen() const { return m_zip != nullptr; }

    // The part's bytes; none when it is missing, damaged or too big.
    std::optional<QByteArray> part(const char* name) {
        // The 1 makes the match case-sensitive.
        if (unzLocateFile(m_zip, name, 1) != UNZ_OK || unzOpenCurrentFile(m_zip) != UNZ_OK)
            return std::nullopt;
        QByteArray out;
        char chunk[64 * 1024];
        int n = 0;
        while ((n = unzReadCurrentFile(m_zip, chunk, sizeof chunk)) > 0) {
            // Counts the bytes really inflated, not a size the archive states, and does so before
            // the append, so out stays within the limit.
            if (out.size() + n > kMaxPart) {
                unzCloseCurrentFile(m_zip);
                return std::nullopt;
            }
            out.append(chunk, n);
        }
        // A damaged stream or a wrong checksum ends in an error.
        if (unzCloseCurrentFile(m_zip) != UNZ_OK || n < 0)
            return std::nullopt;
        return out;
    }

private:
    Buffer m_buffer;
    unzFile m_zip = nullptr;
};

// The text of the element the reader is at, its runs joined (<t>, <r><t>).
QString textOf(QXmlStreamReader& xml) {
    QString out;
    const auto end = xml.name().toString();
    // Counts the open elements, the one the reader is at included. Reading or skipping a child
    // consumes its end tag, so its level is given back at once. In <si><r><t>a</t></r></si> the
    // depth goes 1, 2, 3, 2, 1, 0.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == u"t")
                out += xml.readElementText(QXmlStreamReader::IncludeChildElements), --depth;
            else if (xml.name() == u"rPh") // phonetic runs are no part of the text
                xml.skipCurrentElement(), --depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return out;
}

std::optional<QStringList> sharedStrings(const QByteArray& xmlBytes) {
    QStringList out;
    QXmlStreamReader xml(xmlBytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si") {
            // An si without text still adds an empty string, since cells refer to strings by
            // position.
            out.append(textOf(xml));
            if (out.size() > kMaxRows * 4)
                return std::nullopt;
        }
    }
    // The loop also ends on broken or truncated XML; only this check tells that from a complete
    // list.
    if (xml.hasError())
        return std::nullopt;
    return out;
}

// "C12" to the column's index from 0 (C: 2); -1 when it is none.
int columnOf(QStringView ref) {
    int col = 0, letters = 0;
    for (const QChar c : ref) {
        if (c < u'A' || c > u'Z')
            break;
        // Letters count from 1, with no zero digit: AA is 1 * 26 + 1 = 27, index 26.
        col = col * 26 + (c.unicode() - 'A' + 1);
        if (++letters > 3)
            return -1;
    }
    return letters ? col - 1 : -1;
}

} // namespace

Result<QList<QStringList>> firstSheet(const QByteArray& workbook) {
    return sheet(workbook, 1);
}

Result<QList<QStringList>> sheet(const QByteArray& workbook, int number) {
    const Error damaged{QStringLiteral("这个 xlsx 文件已损坏，或不是 Excel 工作簿")};
    Zip zip(workbook);
    if (!zip.isOpen())
        return damaged;
    QStringList shared;
    // Failing to get this part is no error yet: a sheet of numbers and inline texts does without
    // it. A cell that points into the empty list is refused below.
    if (const std::optional<QByteArray> strings = zip.part("xl/sharedStrings.xml")) {
        std::optional<QStringList> read = sharedStrings(*strings);
        if (!read)
            return damaged;
        shared = std::move(*read);
    }
    // The number picks the part by its file name; the order of the tabs in the workbook is not
    // looked up. A number without a part ends as damaged.
    const QByteArray name = "xl/worksheets/sheet" + QByteArray::number(number) + ".xml";
    const std::optional<QByteArray> part = zip.part(name.constData());
    if (!part)
        return damaged;
    QList<QStringList> rows;
    QXmlStreamReader xml(*part);
    int row = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            // Rows come in order; a row's number may skip the empty ones.
            bool ok = false;
            const int r = xml.attributes().value(QStringLiteral("r")).toInt(&ok);
            // The attribute counts from 1, row from 0: after index 1, r="5" gives index 4, and 2
            // and 3 are filled as empty rows. A number that is missing or does not go forward
            // means the next row, so no row is visited twice.
            row = ok && r > row + 1 ? r - 1 : row + 1;
            if (row >= kMaxRows)
                return damaged;
            while (rows.size() <= row)
                rows.append(QStringList());
        } else if (xml.name() == u"c" && row >= 0) {
            const QXmlStreamAttributes a = xml.attributes();
            const QString type = a.value(QStringLiteral("t")).toString();
            int col = columnOf(a.value(QStringLiteral("r")));
            QStringList& cells = rows[row];
            // A cell without a usable reference goes right after the last one in its row.
            if (col < 0)
                col = int(cells.size());
            if (col >= kMaxColumns)
                return damaged;
            QString value;
            if (type == u"inlineStr") {
                while (!xml.atEnd() && !(xml.isEndElement() && xml.name() == u"c")) {
                    xml.readNext();
                    if (xml.isStartElement() && xml.name() == u"is")
                        value = textOf(xml);
                }
            } else {
                // Only v is taken, so a formula cell gives its stored result and not the formula.
                while (!xml.atEnd() && !(xml.isEndElement() && xml.name() == u"c")) {
                    xml.readNext();
                    if (xml.isStartElement() && xml.name() == u"v")
                        value = xml.readElementText();
                }
                if (type == u"s") {
                    bool ok = false;
                    const qsizetype i = value.toLongLong(&ok);
                    // A cell of type s without a v is refused here too, as an empty text is no
                    // number.
                    if (!ok || i < 0 || i >= shared.size())
                        return damaged;
                    value = shared[i];
                }
            }
            // Pads the gap before the cell: C as the first cell of a row gets two empty texts
            // ahead of it.
            while (cells.size() <= col)
                cells.append(QString());
            cells[col] = value;
        }
    }
    if (xml.hasError())
        return damaged;
    return rows;
}

} // namespace XlsxSheet
