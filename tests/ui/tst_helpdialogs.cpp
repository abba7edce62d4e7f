// The dialogs of the Help menu: the licence terms, whose "No way!!" ends the
// program, and About, whose links open through the desktop and turn maroon.
// Also how all four dialogs live: made with the window, hidden, shown
// without blocking it, and hidden again rather than destroyed.

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "WindowFixture.h"
#include "ui/dialogs/TFmAbout.h"
#include "ui/dialogs/TFmEnvirnoment.h"
#include "ui/dialogs/TFmLicense.h"
#include "ui/dialogs/TFmSetNames.h"

using namespace tallyrook::ui;
using tallyrook::ui::test::ReadBytes;
using tallyrook::ui::test::WindowFixture;

namespace {

const QColor kMaroon(128, 0, 0);

QColor TextColor(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

}  // namespace

class HelpDialogsTest : public QObject {
    Q_OBJECT

    WindowFixture w_;

  private slots:
    void init() {
        w_.Fresh();
        w_.window->show();
    }
    void cleanup() { w_.window.reset(); }

    void dialogsLiveAsLongAsTheWindow() {
        const QList<QDialog*> dialogs{w_.window->FmAbout(), w_.window->FmSetNames(),
                                      w_.window->FmEnvirnoment(), w_.window->FmLicense()};
        const char* entries[] = {"About1", "ChangesetNames1", "Envirnoment1", "License1"};
        const char* captions[] = {"Авторы", "Preset Names", "Advanced Settings", "License"};
        for (int i = 0; i < 4; ++i) {
            QDialog* d = dialogs[i];
            QVERIFY(!d->isVisible());
            QCOMPARE(d->windowTitle(), QString::fromUtf8(captions[i]));
            QCOMPARE(d->minimumSize(), d->maximumSize());  // a fixed size
            for (int round = 0; round < 2; ++round) {
                w_.Find<QAction>(entries[i])->trigger();
                QVERIFY(d->isVisible());
                QVERIFY(!d->isModal());
                d->close();
                QVERIFY(!d->isVisible());
            }
        }
        // The licence alone is no child of the window, so not kept above it.
        for (QDialog* d : dialogs)
            QCOMPARE(d->parentWidget() == w_.window.get(), d != w_.window->FmLicense());
        QVERIFY(w_.window->isVisible());
    }

    void licenceButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("windowCloses");
        QTest::newRow("Agree") << "Button1" << false;
        QTest::newRow("No way!!") << "Button2" << true;
        QTest::newRow("close button") << "" << false;
    }
    void licenceButtons() {
        QFETCH(QString, button);
        QFETCH(bool, windowCloses);
        TFmLicense* licence = w_.window->FmLicense();
        w_.window->License1Click();
        QVERIFY(licence->isVisible());
        if (button.isEmpty()) {
            licence->close();
        } else {
            auto* b = licence->findChild<QPushButton*>(button);
            QCOMPARE(b->text(), QString(windowCloses ? "No way!!" : "Agree"));
            b->click();
        }
        QVERIFY(!licence->isVisible());
        QCOMPARE(w_.window->isVisible(), !windowCloses);
        // A closing window ends as any close does: Auto Save Config saves.
        QCOMPARE(QFile::exists(w_.Path("Settings.cfg")), windowCloses);
    }

    void licenceShowsTheLicenceFile() {
        const auto* memo = w_.window->FmLicense()->findChild<QPlainTextEdit*>("Memo1");
        QVERIFY(memo->isReadOnly());
        const QString licence = QString::fromStdString(ReadBytes(TALLYROOK_LICENSE_FILE));
        QVERIFY(licence.contains("Copyright (c) 2026 the Tallyrook authors"));
        // Word for word; the dialog wraps the lines at its own width.
        QCOMPARE(memo->toPlainText().simplified(), licence.simplified());
        QVERIFY(memo->toPlainText().contains("\n\nThe above copyright notice"));
    }

    void aboutLinksOpenThroughTheDesktopAndTurnMaroon() {
        TFmAbout* about = w_.window->FmAbout();
        w_.window->About1Click();
        auto* credit = about->findChild<QLabel*>("Label3");
        QCOMPARE(credit->text(), QString("the Tallyrook authors"));
        QVERIFY(credit->font().bold());
        QCOMPARE(credit->font().pointSize(), 24);
        QCOMPARE(about->findChild<QLabel*>("Label2")->text(), QString::fromUtf8("Обратная связь:"));

        auto* mail = about->findChild<QLabel*>("Label5");
        auto* web = about->findChild<QLabel*>("Label6");
        for (QLabel* link : {mail, web}) {
            QVERIFY(link->font().underline());
            QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
            QVERIFY(TextColor(link) != kMaroon);
        }
        QTest::mouseClick(mail, Qt::LeftButton);
        QCOMPARE(w_.dialogs.Opened, QStringList{"mailto:" + mail->text() + "?subject=Tallyrook"});
        QCOMPARE(TextColor(mail), kMaroon);
        QVERIFY(TextColor(web) != kMaroon);

        // Nothing took the web address: it is used all the same.
        w_.dialogs.OpenResults.push_back(false);
        QTest::mouseClick(web, Qt::LeftButton);
        QCOMPARE(w_.dialogs.Opened.last(), web->text());
        QVERIFY(web->text().startsWith("https://"));
        QCOMPARE(TextColor(web), kMaroon);

        // Used for the rest of the run.
        about->close();
        w_.window->About1Click();
        QCOMPARE(TextColor(mail), kMaroon);
        QCOMPARE(TextColor(web), kMaroon);
    }
};

QTEST_MAIN(HelpDialogsTest)
#include "tst_helpdialogs.moc"
