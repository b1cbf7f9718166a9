// Runs a fuzz target once on every file of the folders named, as the corpus tests do with
// the corpus kept in the repository.

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    int runs = 0;
    for (qsizetype i = 1; i < a.size(); ++i)
        for (const QFileInfo& f : QDir(a[i]).entryInfoList(QDir::Files, QDir::Name)) {
            QFile file(f.filePath());
            if (!file.open(QIODevice::ReadOnly))
                return 1;
            const QByteArray bytes = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   std::size_t(bytes.size()));
            ++runs;
        }
    std::printf("%d inputs\n", runs);
    return runs > 0 ? 0 : 1;
}
