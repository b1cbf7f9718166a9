// Writes the table of pinyin initials that item search uses, from the Unihan readings
// (Unihan_Readings.txt.bz2 of Debian's unicode-data), at build time:
//
//   quillory-pinyin-table BZIP2 READINGS OUTPUT
//
// For every character with a Mandarin reading it keeps the letters its readings may begin
// with (a polyphone such as 行, xíng and háng, keeps both), taken from the common readings:
// kMandarin, kHanyuPinlu, kXHC1983 and kTGHZ2013. The output is a C++ source of two
// arrays: one word per character (its code point, and the index of its set of letters) in
// code point order, and the sets of letters, of which there are few.

#include "PinyinTable.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>

namespace {
using pinyin::kIndexBits;

// The letter a reading such as "miàn(3227)", "0786.060:miàn" or "131.140:háng" begins
// with, as a bit (a = bit 0); 0 when it begins with no letter.
std::uint32_t initialOf(QString reading) {
    reading = reading.mid(reading.lastIndexOf(QLatin1Char(':')) + 1);
    reading = reading.normalized(QString::NormalizationForm_D).toLower();
    if (reading.isEmpty())
        return 0;
    const char16_t c = reading.front().unicode();
    return c >= u'a' && c <= u'z' ? std::uint32_t{1} << (c - u'a') : 0;
}

int fail(const QString& why) {
    std::fprintf(stderr, "quillory-pinyin-table: %s\n", qPrintable(why));
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return fail(QStringLiteral("usage: quillory-pinyin-table BZIP2 READINGS OUTPUT"));
    QProcess bzip2;
    bzip2.start(QString::fromLocal8Bit(argv[1]),
                {QStringLiteral("-dc"), QString::fromLocal8Bit(argv[2])});
    if (!bzip2.waitForFinished(120000) || bzip2.exitStatus() != QProcess::NormalExit ||
        bzip2.exitCode() != 0)
        return fail(QStringLiteral("cannot read %1: %2")
                        .arg(QString::fromLocal8Bit(argv[2]),
                             QString::fromLocal8Bit(bzip2.readAllStandardError())));
    const QByteArray text = bzip2.readAllStandardOutput();

    static const QStringList fields = {QStringLiteral("kMandarin"), QStringLiteral("kHanyuPinlu"),
                                       QStringLiteral("kXHC1983"), QStringLiteral("kTGHZ2013")};
    QMap<std::uint32_t, std::uint32_t> letters; // code point -> letters
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("U+"))
            continue;
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() < 3 || !fields.contains(QString::fromLatin1(parts[1])))
            continue;
        bool ok = false;
        const std::uint32_t code = QByteArray(parts[0].mid(2)).toUInt(&ok, 16);
        if (!ok || code >= (std::uint32_t{1} << (32 - kIndexBits)))
            return fail(
                QStringLiteral("unexpected code point in: %1").arg(QString::fromUtf8(line)));
        std::uint32_t mask = 0;
        for (const QString& token :
             QString::fromUtf8(parts[2]).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            mask |= initialOf(token.section(QLatin1Char('('), 0, 0));
        if (mask != 0)
            letters[code] |= mask;
    }
    if (letters.size() < 20000)
        return fail(QStringLiteral("only %1 characters with readings").arg(letters.size()));

    QList<std::uint32_t> masks;
    QMap<std::uint32_t, std::uint32_t> indexOf;
    QByteArray out;
    out += "// Made at build time by tools/pinyin-table.cpp from the Unihan readings.\n"
           "#include \"PinyinTable.h\"\n\n"
           "namespace pinyin {\n"
           "extern const std::uint32_t kChars[] = {\n";
    int column = 0;
    for (auto it = letters.cbegin(); it != letters.cend(); ++it) {
        if (!indexOf.contains(it.value())) {
            indexOf.insert(it.value(), static_cast<std::uint32_t>(masks.size()));
            masks.append(it.value());
        }
        const std::uint32_t word = it.key() << kIndexBits | indexOf.value(it.value());
        out += QByteArray::number(word);
        out += ++column % 10 == 0 ? ",\n" : ",";
    }
    if (masks.size() >= (1 << kIndexBits))
        return fail(QStringLiteral("too many sets of letters: %1").arg(masks.size()));
    out += "};\nextern const std::size_t kCharCount = " + QByteArray::number(letters.size()) +
           ";\nextern const std::uint32_t kMasks[] = {\n";
    for (std::uint32_t m : masks)
        out += QByteArray::number(m) + ",\n";
    out += "};\n} // namespace pinyin\n";

    QSaveFile file(QString::fromLocal8Bit(argv[3]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
    return 0;
}
