// Nothing clipped, nothing unreadable: every control of the column panel is
// reachable at the default and the minimum size, the summary shows whole,
// the colour box and the Clean Tab question have room for their texts, the
// text reads on any background, columns line up and the search terms are
// marked in the result.

#include <QAccessible>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <QtTest>

#include "TestLines.h"
#include "WindowFixture.h"
#include "config/ConfigValues.h"
#include "ui/ColumnPanel.h"
#include "ui/dialogs/ColorBox.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/dialogs/TFmEnvirnoment.h"
#include "ui/view/ResultView.h"

using namespace tallyrook;
using namespace tallyrook::ui;
using tallyrook::ui::test::WindowFixture;
using tallyrook::ui::test::WriteBytes;

namespace {

// WCAG contrast ratio of two colours.
double Contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        const QColor rgb = c.toRgb();
        return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
               0.0722 * linear(rgb.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The screen rectangle of character `offset` of a result view's text.
QRect CharacterRect(ResultView* view, int offset) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(view);
    return a && a->textInterface() ? a->textInterface()->characterRect(offset) : QRect();
}

// The whole text shows: wrapped within the label's height, or on one line
// within its width.
bool ShowsWhole(const QLabel* label) {
    if (label->wordWrap()) return label->heightForWidth(label->width()) <= label->height();
    return label->sizeHint().width() <= label->width();
}

}  // namespace

class ReadableTest : public QObject {
    Q_OBJECT

    WindowFixture w_;

  private slots:
    void init() {
        w_.Fresh();
        w_.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.window.get()));
    }
    void cleanup() { w_.window.reset(); }

    // Row 31 and the last preset button can be brought into sight inside
    // the window, at the default size and at the smallest.
    void panelReachableAtDefaultAndMinimumSize_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default") << QSize(787, 543);
        QTest::newRow("minimum") << QSize(0, 0);
    }
    void panelReachableAtDefaultAndMinimumSize() {
        QFETCH(QSize, size);
        TFmQuernwick* window = w_.window.get();
        window->resize(size.expandedTo(window->minimumSize()));
        QApplication::processEvents();
        for (const char* name : {"CB0", "CB31", "TBUp31", "BtnSet1", "BtnSet8", "Label4"}) {
            QWidget* control = window->findChild<QWidget*>(name);
            QVERIFY(control);
            QScrollArea* area = nullptr;
            for (QWidget* p = control->parentWidget(); p && !area; p = p->parentWidget())
                area = qobject_cast<QScrollArea*>(p);
            if (area) area->ensureWidgetVisible(control, 0, 0);
            const QRect at(control->mapTo(window, QPoint(0, 0)), control->size());
            QVERIFY2(window->rect().contains(at), name);
            if (area) {
                const QRect seen(area->viewport()->mapTo(window, QPoint(0, 0)),
                                 area->viewport()->size());
                QVERIFY2(seen.contains(at), name);
            }
        }
    }

    // In a window higher than the panel, the panel stays against the top.
    void panelStaysAtTheTopOfAHighWindow() {
        w_.window->resize(787, 900);
        QApplication::processEvents();
        const int panel =
            w_.window->findChild<ColumnPanel*>()->mapTo(w_.window.get(), QPoint()).y();
        const int search =
            w_.Find<QLineEdit>("EdtSearchString")->mapTo(w_.window.get(), QPoint()).y();
        QVERIFY2(panel <= search, qPrintable(QString("%1 %2").arg(panel).arg(search)));
    }

    // After a sorted run of a folder with a long name the summary names the
    // column, and all of it shows at the default size.
    void sortedSummaryShowsWhole() {
        const QString folder = w_.Path("logs of the northern game servers, second season");
        WriteBytes(folder + "/a.log", "1\tb\n2\tc\n3\ta\n");
        w_.window->OpenPaths({folder});
        QVERIFY(w_.Search(""));
        QSignalSpy done(w_.window.get(), &TFmQuernwick::runFinished);
        QTest::mouseClick(w_.Find<QWidget>("TBDn1"), Qt::LeftButton);
        QVERIFY(done.wait(20000));
        QApplication::processEvents();
        auto* summary = w_.Find<QLabel>("Label5");
        QVERIFY(summary->text().contains("sorted Ascending by column 1"));
        QVERIFY2(ShowsWhole(summary), qPrintable(summary->text()));
        QVERIFY(summary->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    // The closed colour box shows the name of the default colour whole.
    void colorBoxShowsTheName() {
        auto* box = w_.window->FmEnvirnoment()->findChild<ColorBox*>("ClBBackground");
        QVERIFY(box);
        w_.window->FmEnvirnoment()->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.window->FmEnvirnoment()));
        box->setColor(kClBtnFace);
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = false;
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                         QStyle::SC_ComboBoxEditField, box);
        const int room = field.width() - box->iconSize().width() - 4;
        QVERIFY2(room >= box->fontMetrics().horizontalAdvance("clBtnFace"),
                 qPrintable(QString::number(room)));
    }

    // The Clean Tab question is wide enough for its caption and the title
    // bar's buttons.
    void questionBoxHasRoomForItsCaption() {
        const auto box =
            QtDialogs::MakeBox(QtDialogs::Box::Confirm, "Confirmation", "Clear tab ''?", nullptr);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QFont bold = box->font();
        bold.setBold(true);
        const int caption = QFontMetrics(bold).horizontalAdvance("Confirmation");
        QVERIFY2(box->width() >= caption + 150, qPrintable(QString::number(box->width())));
    }

    // Any background the picker offers: the text of the views and of the
    // two boxes reads on it, and the setting keeps the chosen value.
    void textReadsOnEveryBackground() {
        auto* box = w_.window->FmEnvirnoment()->findChild<ColorBox*>("ClBBackground");
        for (int i = 0; i < box->count(); ++i) {
            box->setCurrentIndex(i);
            emit box->activated(i);
            const uint32_t chosen = box->itemData(i).value<uint32_t>();
            QCOMPARE(w_.window->Settings().Views.BackgroundColor, chosen);
            const ResultView* view = w_.window->View(3);
            QVERIFY2(Contrast(view->background(), view->textColor()) >= 4.5,
                     qPrintable(box->itemText(i)));
            const QPalette search = w_.Find<QLineEdit>("EdtSearchString")->palette();
            QVERIFY2(Contrast(search.color(QPalette::Base), search.color(QPalette::Text)) >= 4.5,
                     qPrintable(box->itemText(i)));
        }
    }

    // Each column starts at one x in every line shown, right of the widest
    // value before it.
    void columnsLineUp() {
        ResultView view;
        view.resize(600, 200);
        view.setResult(
            test::Result({"Gosais\titem:ELVEN Bread\tx", "whisperingwind\tZarsa\ty", "a\tb\tz"}));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.viewport()->repaint();
        const QStringList lines{"Gosais\titem:ELVEN Bread\tx", "whisperingwind\tZarsa\ty",
                                "a\tb\tz"};
        QList<int> second, third;
        int offset = 0, widestFirst = 0, widestSecond = 0;
        // Offsets of the accessible text: one for each line break.
        for (const QString& line : lines) {
            const QStringList fields = line.split('\t');
            const int tab1 = offset + int(fields[0].size());
            const int tab2 = tab1 + 1 + int(fields[1].size());
            widestFirst = std::max(widestFirst, CharacterRect(&view, tab1 - 1).right());
            widestSecond = std::max(widestSecond, CharacterRect(&view, tab2 - 1).right());
            second << CharacterRect(&view, tab1 + 1).left();
            third << CharacterRect(&view, tab2 + 1).left();
            offset += int(line.size()) + 1;
        }
        for (int i = 1; i < lines.size(); ++i) {
            QCOMPARE(second[i], second[0]);
            QCOMPARE(third[i], third[0]);
        }
        QVERIFY(second[0] > widestFirst);
        QVERIFY(third[0] > widestSecond);
    }

    // A run marks its may and must terms in the view, folded in A..Z when
    // the case is ignored; other text is not marked.
    void searchTermsAreMarked() {
        w_.window->Settings().CaseSensitivity = false;
        WriteBytes(w_.Path("a.log"), "1\tCOIN\tzed\n2\tITEM\tbob\n3\tCOIN\tAnn\n");
        w_.window->OpenPaths({w_.Path("a.log")});
        QVERIFY(w_.Search("coin&ann"));
        ResultView* view = w_.window->CurrentMemo();
        QVERIFY2(
            view->lineText(0) == QString("3\tCOIN\tAnn"),
            qPrintable(w_.Find<QLabel>("Label1")->text() + " / " +
                       w_.Find<QLabel>("Label5")->text() + " / " + w_.dialogs.Asked.join(";")));
        w_.window->resize(787, 543);
        QApplication::processEvents();
        const QImage image = view->viewport()->grab().toImage();
        auto marked = [&](int offset) {
            const QRect r = CharacterRect(view, offset);
            const QRect local(view->viewport()->mapFromGlobal(r.topLeft()), r.size());
            int count = 0;
            for (int y = local.top(); y <= local.bottom(); ++y)
                for (int x = local.left(); x <= local.right(); ++x)
                    if (image.rect().contains(x, y) &&
                        image.pixelColor(x, y) == QColor(255, 226, 64))
                        ++count;
            return count > 0;
        };
        // "3\tCOIN\tAnn": COIN at 2..5, Ann at 7..9; "3" not marked.
        QVERIFY(!marked(0));
        for (int offset : {2, 5, 7, 9})
            QVERIFY2(marked(offset), qPrintable(QString::number(offset)));
    }
};

QTEST_MAIN(ReadableTest)
#include "tst_readable.moc"
