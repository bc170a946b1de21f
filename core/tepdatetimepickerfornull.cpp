#include "tepdatetimepickerfornull.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>

namespace {
constexpr int kCheckLeft = 2;
constexpr int kTextLeft = 15;  // the date text starts right of the check box
}  // namespace

TepDateTimePickerForNull::TepDateTimePickerForNull(QWidget *parent)
    : QDateEdit(QDate::currentDate(), parent), check_(new QCheckBox(this))
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    check_->setChecked(true);
    check_->setFocusPolicy(Qt::NoFocus);
    check_->setCursor(Qt::ArrowCursor);
    check_->raise();
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, check_);
    lineEdit()->setTextMargins(qMax(kTextLeft, kCheckLeft + indicator + 2) - 2, 0, 0, 0);
    connect(check_, &QCheckBox::toggled, this, [this](bool checked) {
        updateLook();
        emit checkedChanged(checked);
    });
    // Picking a day from the calendar gives the box a date.
    connect(calendarWidget(), &QCalendarWidget::clicked, this, [this] { setChecked(true); });
    updateLook();
}

bool TepDateTimePickerForNull::isChecked() const
{
    return check_->isChecked();
}

void TepDateTimePickerForNull::setChecked(bool checked)
{
    check_->setChecked(checked);
}

void TepDateTimePickerForNull::focusInEvent(QFocusEvent *event)
{
    // A box that was never given a date holds 1 January 1900.
    if (date() == QDate(1900, 1, 1))
        setDate(QDate::currentDate());
    QDateEdit::focusInEvent(event);
}

void TepDateTimePickerForNull::keyPressEvent(QKeyEvent *event)
{
    if (!isChecked()) {
        // Without a date there is nothing to type into; space switches the date on.
        if (event->key() == Qt::Key_Space)
            setChecked(true);
        else
            QWidget::keyPressEvent(event);
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void TepDateTimePickerForNull::wheelEvent(QWheelEvent *event)
{
    if (!isChecked()) {
        QWidget::wheelEvent(event);
        return;
    }
    QDateEdit::wheelEvent(event);
}

void TepDateTimePickerForNull::resizeEvent(QResizeEvent *event)
{
    QDateEdit::resizeEvent(event);
    const QSize size = check_->sizeHint();
    check_->setGeometry(kCheckLeft, (height() - size.height()) / 2, size.width(), size.height());
}

void TepDateTimePickerForNull::changeEvent(QEvent *event)
{
    QDateEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        updateLook();
}

void TepDateTimePickerForNull::updateLook()
{
    // Unchecked: the text takes the background colour, so only the check box
    // and the drop-down button show. Checked and disabled: the date keeps the
    // normal text colour so it can still be read.
    QPalette p = lineEdit()->palette();
    const QPalette own = palette();
    const QColor text = own.color(QPalette::Active, QPalette::Text);
    if (isChecked()) {
        p.setColor(QPalette::Active, QPalette::Text, text);
        p.setColor(QPalette::Inactive, QPalette::Text, text);
        p.setColor(QPalette::Disabled, QPalette::Text, text);
    } else {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            p.setColor(group, QPalette::Text, own.color(group, QPalette::Base));
            p.setColor(group, QPalette::HighlightedText, own.color(group, QPalette::Highlight));
        }
    }
    lineEdit()->setPalette(p);
    lineEdit()->update();
}
