#include "ui/ColumnPanel.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextOption>
#include <QToolButton>

#include "state/ProgramSettings.h"

namespace tallyrook::ui {
namespace {

// Positions in the panel, whose left edge lies at x 680 of the main window
// as designed: the headings, then a row every 16 pixels, each row a check box
// and two sort buttons, and the strip of preset buttons at the right edge.
// The check boxes are widened where the font leaves a six-character name no
// room in the designed 55 pixels; everything right of them moves with them.
constexpr int kRowPitch = 16;
constexpr int kBoxLeft = 1;
constexpr int kBoxTop = 12;  // the 13-pixel box of the design is given 15 here
constexpr int kDesignedBoxWidth = 55;
constexpr int kBoxHeight = 15;
constexpr int kSortTop = 12;  // centred in the 15-pixel bar of the design
constexpr int kSortSize = 13;
constexpr int kStripGap = 4;  // between the up arrows and the preset strip
constexpr int kStripTop = 10;
constexpr int kStripWidth = 22;
constexpr int kStripHeight = 515;

// The picture behind the preset buttons, which carries the frame, and the
// buttons, in the strip.
constexpr QRect kMarkerRect(-2, -1, 25, 518);
constexpr int kPresetLeft = 2;
constexpr int kPresetTop = 3;
constexpr int kPresetWidth = 18;
constexpr int kPresetHeight = 61;
constexpr int kPresetPitch = kPresetHeight + 3;

// Captions that the preset buttons carry until the first refresh.
constexpr const char* kDesignedPresetCaptions[kPresetCount] = {"ITEM", "IP",   "COIN", "AT",
                                                               "QST",  "CHAT", "CON",  "?"};

QFont PanelFont(bool bold) {
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    if (!QFontInfo(font).exactMatch()) font = QFont(QApplication::font().family(), 8);
    font.setBold(bold);
    return font;
}

// A 6 x 7 arrow, black on transparent.
QIcon ArrowIcon(bool up) {
    static constexpr const char* kUpArrow[7] = {"..##..", ".####.", "######", "..##..",
                                                "..##..", "..##..", "..##.."};
    QImage image(6, 7, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 7; ++y) {
        const char* row = kUpArrow[up ? y : 6 - y];
        for (int x = 0; x < 6; ++x)
            if (row[x] == '#') image.setPixel(x, y, qRgb(0, 0, 0));
    }
    return QIcon(QPixmap::fromImage(image));
}

// The caption one character a line; a surrogate pair stays together.
QString Stacked(const QString& text) {
    QString stacked;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && !text.at(i).isLowSurrogate()) stacked += QLatin1Char('\n');
        stacked += text.at(i);
    }
    return stacked;
}

// A tall, narrow button whose caption reads downwards: one character a line
// when the name is short enough for that, else wrapped to the button's width.
class PresetButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        painter.setPen(option.palette.color(QPalette::ButtonText));

        const QRectF area(rect().adjusted(2, 2, -2, -2));
        const QString stacked = Stacked(text());
        if (fontMetrics().lineSpacing() * (stacked.count(QLatin1Char('\n')) + 1) <= area.height()) {
            painter.drawText(area, Qt::AlignCenter, stacked);
            return;
        }
        QTextOption layout(Qt::AlignCenter);
        layout.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        painter.drawText(area, text(), layout);
    }
};

// The designed width, or what a six-character name needs in this font and
// style where that is more.
int BoxWidth(const QFont& font) {
    QCheckBox probe(QStringLiteral("000000"));
    probe.setFont(font);
    return std::max(kDesignedBoxWidth, probe.sizeHint().width());
}

QString TwoDigits(int column) {
    return QStringLiteral("%1").arg(column, 2, 10, QLatin1Char('0'));
}

// A frame in the highlight colour around the control that has the focus:
// the small arrows and the narrow preset buttons show none of their own.
class FocusMark : public QWidget {
  public:
    explicit FocusMark(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("PanelFocusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Highlight), 2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// How a control of the panel takes the focus when it is not its group's
// stop of the Tab key: a click on a check box or a preset button gives it
// the focus, a sort arrow takes none from the mouse.
Qt::FocusPolicy RestingFocus(const QWidget* w) {
    return qobject_cast<const QToolButton*>(w) ? Qt::NoFocus : Qt::ClickFocus;
}

void MakeStop(QWidget*& stop, QWidget* w) {
    if (stop == w) return;
    if (stop) stop->setFocusPolicy(RestingFocus(stop));
    stop = w;
    w->setFocusPolicy(static_cast<Qt::FocusPolicy>(RestingFocus(w) | Qt::TabFocus));
}

}  // namespace

ColumnPanel::ColumnPanel(ViewState& state, ShowButtonState& showButton, QWidget* parent)
    : QWidget(parent), state_(state), showButton_(showButton) {
    const QFont boxFont = PanelFont(false);
    const int boxWidth = BoxWidth(boxFont);
    const int downLeft = kBoxLeft + boxWidth;
    const int upLeft = downLeft + kSortSize;
    const QRect strip(upLeft + kSortSize + kStripGap, kStripTop, kStripWidth, kStripHeight);
    setFixedSize(strip.right() + 1, strip.bottom() + 1);

    BuildRows(boxFont, boxWidth, downLeft, upLeft);
    BuildPresetStrip(strip);
    // Each group starts as one stop: its first control.
    for (int i = 0; i < kColumnCount; ++i)
        for (int place = 0; place < 3; ++place)
            RowControl(i, place)->setFocusPolicy(RestingFocus(RowControl(i, place)));
    for (QPushButton* b : presetButtons_)
        b->setFocusPolicy(RestingFocus(b));
    MakeStop(rowStop_, columnBoxes_[0]);
    MakeStop(presetStop_, presetButtons_[0]);
    focusMark_ = new FocusMark(this);

    // Headings over the check boxes, over the pair of sort buttons and over
    // the strip.
    const QFont heading = PanelFont(true);
    const struct {
        const char* name;
        const char* text;
        int left;
        int width;
    } headings[] = {{"Label2", "Column", 0, 0},
                    {"Label3", "Sort", downLeft, 2 * kSortSize},
                    {"Label4", "Set", strip.left(), strip.width()}};
    for (const auto& h : headings) {
        auto* label = new QLabel(QString::fromLatin1(h.text), this);
        label->setObjectName(QString::fromLatin1(h.name));
        label->setFont(heading);
        label->adjustSize();
        label->move(h.width > 0 ? h.left + (h.width - label->width()) / 2 : h.left, 0);
    }
}

void ColumnPanel::BuildRows(const QFont& boxFont, int boxWidth, int downLeft, int upLeft) {
    const QIcon down = ArrowIcon(false);
    const QIcon up = ArrowIcon(true);
    for (int i = 0; i < kColumnCount; ++i) {
        const int rowTop = kRowPitch * i;

        // As designed: checked and disabled, without a caption, until the
        // first refresh. The checked state is set before the box is wired,
        // so that it reaches no preset.
        auto* box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("CB%1").arg(i));
        box->setFont(boxFont);
        box->setGeometry(kBoxLeft, kBoxTop + rowTop, boxWidth, kBoxHeight);
        box->setChecked(true);
        box->setEnabled(false);
        // Every change of the checked state, a click's or a refresh's, goes
        // to the column command; it discards those of a preset switch.
        connect(box, &QCheckBox::toggled, this, [this, i](bool checked) {
            SwitchColumn(state_, showButton_, i, checked);
            emit viewChanged();
        });
        columnBoxes_[i] = box;
        box->installEventFilter(this);
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(box, &QWidget::customContextMenuRequested, this,
                [this, i, box](const QPoint& at) { ShowRowMenu(i, box->mapToGlobal(at)); });

        // The down arrow sorts ascending, the up arrow descending.
        const struct {
            const char* prefix;
            int left;
            const QIcon& icon;
            uint8_t order;
            std::array<QToolButton*, kColumnCount>& buttons;
        } sorts[] = {{"TBDn", downLeft, down, 0, downButtons_},
                     {"TBUp", upLeft, up, 1, upButtons_}};
        for (const auto& sort : sorts) {
            auto* button = new QToolButton(this);
            button->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(sort.prefix)).arg(i));
            button->setGeometry(sort.left, kSortTop + rowTop, kSortSize, kSortSize);
            button->setIcon(sort.icon);
            button->setIconSize(QSize(6, 7));
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            button->setAutoRaise(true);
            // Reached from the row's check box by the arrow keys: Space sorts.
            button->setToolTip(sort.order == 0
                                   ? tr("Sort ascending by this column (Shift: as numbers)")
                                   : tr("Sort descending by this column (Shift: as numbers)"));
            const uint8_t order = sort.order;
            button->installEventFilter(this);
            connect(button, &QToolButton::clicked, this, [this, i, order] {
                RequestSort(i, order, sortModifiers_ & Qt::ShiftModifier);
            });
            button->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(
                button, &QWidget::customContextMenuRequested, this,
                [this, i, button](const QPoint& at) { ShowRowMenu(i, button->mapToGlobal(at)); });
            sort.buttons[i] = button;
        }
    }
}

QWidget* ColumnPanel::RowControl(int row, int place) const {
    switch (place) {
        case 0:
            return columnBoxes_[row];
        case 1:
            return downButtons_[row];
        default:
            return upButtons_[row];
    }
}

void ColumnPanel::FocusCame(QWidget* w) {
    const bool preset =
        std::find(presetButtons_.begin(), presetButtons_.end(), w) != presetButtons_.end();
    MakeStop(preset ? presetStop_ : rowStop_, w);
    const QRect at(w->mapTo(this, QPoint(0, 0)), w->size());
    focusMark_->setGeometry(at.adjusted(-2, -2, 2, 2));
    focusMark_->raise();
    focusMark_->show();
    // Arrow keys move the focus without the scroll area seeing it.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(w, 2, 4);
            break;
        }
}

bool ColumnPanel::MoveFocus(QWidget* w, int key) {
    int dRow = 0, dPlace = 0;
    switch (key) {
        case Qt::Key_Up:
            dRow = -1;
            break;
        case Qt::Key_Down:
            dRow = 1;
            break;
        case Qt::Key_Left:
            dPlace = -1;
            break;
        case Qt::Key_Right:
            dPlace = 1;
            break;
        default:
            return false;
    }
    for (int k = 0; k < kPresetCount; ++k) {
        if (presetButtons_[k] != w) continue;
        const int to = k + dRow + dPlace;
        if (to >= 0 && to < kPresetCount) presetButtons_[to]->setFocus(Qt::TabFocusReason);
        return true;
    }
    for (int row = 0; row < kColumnCount; ++row)
        for (int place = 0; place < 3; ++place) {
            if (RowControl(row, place) != w) continue;
            const int toRow = row + dRow, toPlace = place + dPlace;
            // Only the rows of the columns the data has take the focus.
            if (toRow >= 0 && toRow < kColumnCount && toPlace >= 0 && toPlace < 3 &&
                RowControl(toRow, toPlace)->isEnabled())
                RowControl(toRow, toPlace)->setFocus(Qt::TabFocusReason);
            return true;
        }
    return false;
}

bool ColumnPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::FocusIn && w) {
        FocusCame(w);
    } else if (event->type() == QEvent::FocusOut) {
        focusMark_->hide();
    } else if (event->type() == QEvent::KeyPress && w) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            MoveFocus(w, key->key()))
            return true;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            sortModifiers_ = static_cast<QMouseEvent*>(event)->modifiers();
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            sortModifiers_ = static_cast<QKeyEvent*>(event)->modifiers();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void ColumnPanel::RequestSort(int column, uint8_t order, bool numeric) {
    if (SortByColumn(state_, static_cast<uint8_t>(column), order, numeric))
        emit sortRequested(column, order);
}

void ColumnPanel::ShowRowMenu(int column, const QPoint& at) {
    // Only for the rows whose sort buttons are on (the columns the result has).
    if (!downButtons_[column]->isEnabled()) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ColumnMenu"));
    const struct {
        const char* name;
        const char* text;
        uint8_t order;
        bool numeric;
    } items[] = {{"ActSortUp", "Sort ascending", 0, false},
                 {"ActSortDown", "Sort descending", 1, false},
                 {"ActSortUpNumbers", "Sort ascending as numbers", 0, true},
                 {"ActSortDownNumbers", "Sort descending as numbers", 1, true}};
    for (const auto& item : items) {
        QAction* action = menu.addAction(tr(item.text));
        action->setObjectName(QString::fromLatin1(item.name));
        const uint8_t order = item.order;
        const bool numeric = item.numeric;
        connect(action, &QAction::triggered, this,
                [this, column, order, numeric] { RequestSort(column, order, numeric); });
    }
    menu.addSeparator();
    QAction* counts = menu.addAction(tr("Count values..."));
    counts->setObjectName(QStringLiteral("ActCounts"));
    connect(counts, &QAction::triggered, this, [this, column] { emit countsRequested(column); });
    menu.exec(at);
}

void ColumnPanel::BuildPresetStrip(const QRect& geometry) {
    presetStrip_ = new QWidget(this);
    presetStrip_->setObjectName(QStringLiteral("Panel1"));
    presetStrip_->setGeometry(geometry);

    // Created first, so that it lies behind the buttons.
    marker_ = new QLabel(presetStrip_);
    marker_->setObjectName(QStringLiteral("ImSet"));
    marker_->setGeometry(kMarkerRect);

    const QFont font = PanelFont(true);
    for (int k = 0; k < kPresetCount; ++k) {
        auto* button =
            new PresetButton(QString::fromLatin1(kDesignedPresetCaptions[k]), presetStrip_);
        button->setObjectName(QStringLiteral("BtnSet%1").arg(k + 1));
        button->setFont(font);
        button->setGeometry(kPresetLeft, kPresetTop + kPresetPitch * k, kPresetWidth,
                            kPresetHeight);
        connect(button, &QPushButton::clicked, this, [this, k] {
            if (SelectSet(state_, showButton_, k)) emit presetChosen(k);
        });
        button->installEventFilter(this);
        presetButtons_[k] = button;
    }
    UpdateButtonBorders();
}

void ColumnPanel::Refresh() {
    for (int k = 0; k < kPresetCount; ++k)
        presetButtons_[k]->setText(presetCodePage_.decode(state_.PresetNames[k]));

    const TProgramSettings& tab = state_.ActiveState();
    for (int i = 0; i < kColumnCount; ++i) {
        const std::string name = ColumnNameText(tab, i);
        columnBoxes_[i]->setText(name.empty() ? TwoDigits(i) : columnCodePage_.decode(name));
    }

    // Column by column, in order; each box that changes runs the column
    // command before the next one is set.
    const ColumnMask shown = state_.ColumnsOf(tab);
    for (int i = 0; i < kColumnCount; ++i)
        columnBoxes_[i]->setChecked((shown >> i) & 1u);

    AdjustCB();
    // Only now do the boxes show the tab's preset; from here on their changes
    // are the user's and belong to that preset.
    FinishRefresh(state_);
}

void ColumnPanel::AdjustCB() {
    UpdateButtonBorders();
    const int32_t maxColumn = state_.ActiveState().MaxColumn;
    for (int i = 0; i < kColumnCount; ++i) {
        const bool present = i <= maxColumn;
        columnBoxes_[i]->setEnabled(present);
        downButtons_[i]->setEnabled(present);
        upButtons_[i]->setEnabled(present);
    }
    // A stop on a row the data no longer has would leave the rows out of the
    // Tab key's cycle: the first row's box takes its place.
    if (!rowStop_->isEnabled()) MakeStop(rowStop_, columnBoxes_[0]);
}

// Fills the picture with the button face colour and puts a band of the shadow
// colour behind the selected preset's button; the band shows as a frame two
// pixels wide around it.
void ColumnPanel::UpdateButtonBorders() {
    QPixmap bitmap(marker_->size());
    QPainter painter(&bitmap);
    painter.fillRect(bitmap.rect(), palette().color(QPalette::Button));
    const int h = presetButtons_[0]->height();
    const int s = state_.ActiveState().SelectedSet;
    painter.fillRect(QRect(0, (h + 3) * s + 2, bitmap.width(), h + 4),
                     palette().color(QPalette::Dark));
    painter.end();
    marker_->setPixmap(bitmap);
}

}  // namespace tallyrook::ui
