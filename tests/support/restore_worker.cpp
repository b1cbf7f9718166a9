// Restores two backups in turn, for ever, until it is killed. The restore test kills it
// at a random moment and then looks at what is left of the data file.

#include "Store.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 5)
        return 2;
    Store store(a[1], a[2].toUtf8());
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0;; ++i) {
        const Status s = store.restoreFrom(a[3 + i % 2]);
        if (!s) {
            std::fprintf(stderr, "%s\n", qPrintable(s.error()));
            return 1;
        }
    }
}
