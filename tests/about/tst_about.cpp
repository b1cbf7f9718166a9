/*
 * Qt Test cases for the about window and for startSysInfoFrom, the search for a system information
 * program. The search tests hand in their own registry, search path and start function through
 * SysInfoSources, so each row decides what can be found and no real tool is run. The window tests
 * build frmAbout itself, reach its controls by object name and read back what Msg recorded. init
 * starts the recording before each test, and the message count in the button test depends on that.
 */
#include "Driver.h"
#include "Msg.h"
#include "Registry.h"
#include "SysInfo.h"
#include "frmAbout.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

namespace {
// Holds its values in memory. A value that was not put in reads as nullopt, so an empty instance
// plays a machine without these registry entries.
class FakeRegistry : public Registry {
public:
    std::map<QString, QString> values; // "key|value" -> data
    std::optional<QString> value(const QString& root, const QString& keyPath,
                                 const QString& valueName) const override {
        // Any other root finds nothing even when key and value name match, so a lookup under the
        // wrong root fails the tests.
        if (root != QLatin1String("HKEY_LOCAL_MACHINE"))
            return std::nullopt;
        // The joined text must equal kFirst or kSecond exactly, letter case included: the key path
        // "...\MSINFO" and the name "PATH" give kFirst.
        const auto it = values.find(keyPath + QLatin1Char('|') + valueName);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
};

// MSINFO is the last part of the key here, but the value name in kSecond. This value names the
// program itself; the one under kSecond names only its folder.
const QString kFirst = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO|PATH");
const QString kSecond = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location|MSINFO");

// A failed QVERIFY in here leaves only this helper. The test is marked as failed, but its caller
// runs on.
void makeFile(const QString& path, bool executable) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}
} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void init() { Msg::startRecording(); }

    void showsTitleVersionAndDescription() {
        frmAbout w(nullptr);
        QCOMPARE(w.windowTitle(), QStringLiteral("关于-Quillory"));
        QCOMPARE(w.findChild<QLabel*>("lblTitle")->text(), QStringLiteral("Quillory"));
        QCOMPARE(w.findChild<QLabel*>("lblVersion")->text(), QStringLiteral("版本 1.0.0"));
        const QStringList lines = w.findChild<QLabel*>("lblDescription")->text().split('\n');
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[1].isEmpty() && lines[3].isEmpty());
        QVERIFY(lines[4].startsWith(QStringLiteral("联系方式：")));
        // The label is five characters long, so more than five means that something follows it.
        QVERIFY(lines[4].size() > 5);
        QCOMPARE(w.findChild<QPushButton*>("cmdSysInfo")->text(),
                 QStringLiteral("系统信息(&S)..."));
        QVERIFY(w.findChild<QPushButton*>("cmdOK")->isDefault());
    }

    void okEnterAndEscClose_data() {
        QTest::addColumn<int>("key"); // 0: click OK
        QTest::newRow("OK") << 0;
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void okEnterAndEscClose() {
        QFETCH(int, key);
        // Made with new because the window deletes itself on closing; on the stack it would be
        // destroyed twice.
        auto* w = new frmAbout(nullptr);
        QPointer<frmAbout> alive(w);
        w->show();
        auto* ok = w->findChild<QPushButton*>("cmdOK");
        if (key == 0)
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            QTest::keyClick(ok, Qt::Key(key));
        // Waits with events running, since the deletion may come after the click or key press has
        // returned.
        QTRY_VERIFY(alive.isNull());
    }

    void lookupsInTheirOrder_data() {
        QTest::addColumn<bool>("first");      // the first value is there
        QTest::addColumn<bool>("second");     // the second value is there
        QTest::addColumn<bool>("exeThere");   // MSINFO32.EXE lies in the second's folder
        QTest::addColumn<bool>("onPath");     // a known tool lies on the path
        QTest::addColumn<QString>("started"); // "first", "second", "path" or ""
        QTest::newRow("first wins, unchecked") << true << true << true << true << "first";
        QTest::newRow("second with the exe") << false << true << true << true << "second";
        QTest::newRow("second without the exe") << false << true << false << false << "";
        QTest::newRow("no registry, tool on path") << false << false << false << true << "path";
        QTest::newRow("nothing") << false << false << false << false << "";
    }
    void lookupsInTheirOrder() {
        QFETCH(bool, first);
        QFETCH(bool, second);
        QFETCH(bool, exeThere);
        QFETCH(bool, onPath);
        QFETCH(QString, started);
        QTemporaryDir msinfo, bin, emptyBin;
        FakeRegistry reg;
        if (first)
            reg.values[kFirst] = QStringLiteral("C:\\nowhere\\msinfo32.exe");
        if (second)
            reg.values[kSecond] = msinfo.path();
        if (exeThere)
            makeFile(msinfo.filePath("MSINFO32.EXE"), false);
        // Both folders hold a hardinfo, and only this one may be executed. emptyBin stands first
        // in the search path, so the search has to pass over its file to reach this one.
        makeFile(bin.filePath("hardinfo"), true);
        makeFile(emptyBin.filePath("hardinfo"), false); // not executable: not a program
        QStringList ran;
        const SysInfoSources sources{
            reg, onPath ? QStringList{emptyBin.path(), bin.path()} : QStringList{emptyBin.path()},
            [&](const QString& p) {
                // Only notes the path and reports success. Comparing the whole list later also
                // shows that no second candidate is tried after one has started.
                ran << p;
                return true;
            }};
        const bool ok = startSysInfoFrom(sources);
        QCOMPARE(ok, !started.isEmpty());
        const QString expected =
            started == QLatin1String("first")    ? QStringLiteral("C:\\nowhere\\msinfo32.exe")
            : started == QLatin1String("second") ? msinfo.filePath("MSINFO32.EXE")
            : started == QLatin1String("path")   ? bin.filePath("hardinfo")
                                                 : QString();
        QCOMPARE(ran, expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    void aToolThatWillNotStartCountsAsMissing() {
        FakeRegistry reg;
        reg.values[kFirst] = QStringLiteral("/no/such/program");
        // The value is found, but the start function reports failure and there is no path to fall
        // back on, so the result must be false.
        const SysInfoSources sources{reg, {}, [](const QString&) { return false; }};
        QVERIFY(!startSysInfoFrom(sources));
    }

    void buttonSaysWhenNothingIsThere() {
        QTemporaryDir emptyBin;
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", emptyBin.path().toLocal8Bit());
        frmAbout w(nullptr);
        w.show();
        Driver::click(&w, "cmdSysInfo");
        // PATH belongs to the whole process. It is put back before the checks because a failing
        // one returns at once and would leave the later tests with the empty folder.
        qputenv("PATH", oldPath);
        QCOMPARE(Msg::recorded().size(), 1);
        QCOMPARE(Msg::recorded().first().text, QStringLiteral("此时系统信息不可用"));
        QCOMPARE(Msg::recorded().first().title, QStringLiteral("Quillory"));
        QCOMPARE(Msg::recorded().first().icon, Msg::Icon::None);
        QVERIFY(w.isVisible());
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
