// What a copy from a result view puts on the clipboard: the text as shown,
// decoded from the log's code page into Unicode, for any other program to
// paste. A clipboard that holds no text (a picture) is never emptied or
// replaced: not by a copy with nothing selected, not when the program loses
// the activation.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QtTest>

#include "WindowFixture.h"
#include "ui/dialogs/TFmEnvirnoment.h"
#include "ui/view/ResultView.h"

using namespace tallyrook::ui;
using tallyrook::ui::test::WindowFixture;
using tallyrook::ui::test::WriteBytes;

class ClipboardTest : public QObject {
    Q_OBJECT

    WindowFixture w_;

  private slots:
    void init() { w_.Fresh(); }
    void cleanup() { w_.window.reset(); }

    void cyrillicCopyIsUnicodeText_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("codePage");  // of logs that are not UTF-8
        QTest::newRow("Windows-1251")
            << QByteArray("2026\t\xCF\xF0\xE8\xE2\xE5\xF2\t\xEC\xE8\xF0") << "";
        QTest::newRow("KOI8-R") << QByteArray("2026\t\xF0\xD2\xC9\xD7\xC5\xD4\t\xCD\xC9\xD2")
                                << "KOI8-R";
        QTest::newRow("UTF-8")
            << QByteArray(
                   "2026\t\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\t\xD0\xBC\xD0\xB8"
                   "\xD1\x80")
            << "";
    }
    void cyrillicCopyIsUnicodeText() {
        QFETCH(QByteArray, line);
        QFETCH(QString, codePage);
        if (!codePage.isEmpty()) {
            TFmEnvirnoment* env = w_.window->FmEnvirnoment();
            auto* pages = env->findChild<QComboBox*>("CmBCodePage");
            pages->setCurrentIndex(pages->findText(codePage));
            env->BtnOKClick();
        }
        WriteBytes(w_.Path("chat.log"), line.toStdString() + "\r\n");
        w_.window->OpenPaths({w_.Path("chat.log")});
        QVERIFY(w_.Search(""));
        ResultView* view = w_.window->View(0);

        view->selectAll();
        w_.Find<QAction>("Copy1")->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasText());
        QCOMPARE(data->text(), QString::fromUtf8("2026\tПривет\tмир\n"));
        QCOMPARE(data->data("text/plain"), QString::fromUtf8("2026\tПривет\tмир\n").toUtf8());

        view->setSelectionRange(5, 6);
        w_.Find<QAction>("Copy1")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("Привет"));
    }

    void aClipboardWithoutTextIsLeftAlone() {
        WriteBytes(w_.Path("a.log"), "line\n");
        w_.window->OpenPaths({w_.Path("a.log")});
        QVERIFY(w_.Search(""));
        w_.window->show();
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(picture);

        // Nothing selected: copy and cut have nothing to put there.
        w_.window->CurrentMemo()->setCaret({0, 2});
        w_.Find<QAction>("Copy1")->trigger();
        w_.Find<QAction>("Cut1")->trigger();
        // The program loses the activation and gets it back.
        QApplication::setActiveWindow(w_.window.get());
        QApplication::setActiveWindow(nullptr);
        QEvent deactivate(QEvent::ApplicationDeactivate);
        QCoreApplication::sendEvent(qApp, &deactivate);
        QCoreApplication::processEvents();

        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasImage());
        QVERIFY(!data->hasText());
        QCOMPARE(qvariant_cast<QImage>(data->imageData()).pixelColor(1, 1), QColor(Qt::red));
        QCOMPARE(w_.window->View(0)->lineText(0), QString("line"));
    }
};

QTEST_MAIN(ClipboardTest)
#include "tst_clipboard.moc"
