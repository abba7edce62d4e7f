#include "ui/ConditionStrip.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

namespace tallyrook::ui {
namespace {

// A condition's button reads at most this many pixels of its words (the whole
// of them in its tooltip), so that a long refined search leaves the row room.
constexpr int kMostTextWidth = 320;

}  // namespace

ConditionStrip::ConditionStrip(QWidget* parent) : QWidget(parent) {
    setObjectName("ConditionStrip");
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(4);
    LblConditions = new QLabel(tr("Only lines where:"), this);
    LblConditions->setObjectName("LblConditions");
    row_->addWidget(LblConditions);
    row_->addStretch(1);
    hide();
}

void ConditionStrip::showConditions(const std::vector<CutCondition>& conditions) {
    // Later, as one of them may be the sender of what called this; out of
    // sight and nameless at once.
    for (QToolButton* b : buttons_) {
        b->hide();
        b->setObjectName(QString());
        b->removeEventFilter(this);
        b->deleteLater();
    }
    buttons_.clear();
    conditions_ = conditions;
    const QFontMetrics metrics(font());
    for (size_t i = 0; i < conditions_.size(); ++i) {
        const QString words = QString::fromUtf8(conditions_[i].Text.data(),
                                                static_cast<qsizetype>(conditions_[i].Text.size()));
        auto* button = new QToolButton(this);
        button->setObjectName(QString("BtnCondition%1").arg(i));
        // "✕" says that a press takes it away.
        button->setText(metrics.elidedText(words, Qt::ElideMiddle, kMostTextWidth) +
                        QString::fromUtf8("  \u2715"));
        button->setToolTip(tr("%1\nClick (or Space, Enter, Delete) to remove this condition "
                              "and show the lines without it")
                               .arg(words));
        button->setAccessibleName(tr("Condition %1, press to remove it").arg(words));
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoRaise(false);
        button->installEventFilter(this);
        const CutCondition condition = conditions_[i];
        connect(button, &QToolButton::clicked, this,
                [this, condition] { emit removeRequested(condition); });
        row_->insertWidget(static_cast<int>(i) + 1, button);
        buttons_.push_back(button);
    }
    setVisible(!conditions_.empty());
}

bool ConditionStrip::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace || key == Qt::Key_Return ||
            key == Qt::Key_Enter) {
            for (size_t i = 0; i < buttons_.size(); ++i)
                if (buttons_[i] == watched) {
                    const CutCondition condition = conditions_[i];
                    emit removeRequested(condition);
                    return true;
                }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tallyrook::ui
