/*
 * Builds small widgets shared by the views. A spin box changes only through its arrow and page
 * keys. Titles get a bold 19-pixel face in a given colour. A day strip puts a title, a blank
 * calendar date and the caller's buttons into one fixed-height row.
 */
#include "ViewWidgets.h"

#include "CalendarDateEdit.h"
#include "Fonts.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace views {

ButtonSpinBox::ButtonSpinBox(int minimum, int maximum, int value, QWidget* parent)
    : QSpinBox(parent) {
    setRange(minimum, maximum);
    setValue(value);
    // With the text read-only and keyPressEvent passing on only four keys, the value cannot be
    // typed, only stepped within the range.
    lineEdit()->setReadOnly(true);
    setMinimumWidth(48);
}

void ButtonSpinBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        QSpinBox::keyPressEvent(event);
        break;
    default:
        // Ignored keys go on to the parent widget.
        event->ignore();
    }
}

void styleTitle(QLabel* label, const QColor& colour) {
    // The scalable design face: "MS Sans Serif" has no 19-pixel strike.
    QFont f(QStringLiteral("Tahoma"));
    f.setBold(true);
    f.setPixelSize(19);
    label->setFont(designFont(f));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

// addWidget reparents each given button into the strip. The date starts blank, so the caller can
// tell from isBlank() whether a day has been picked.
DayStrip makeDayStrip(QWidget* parent, const QColor& titleColour,
                      const QList<QPushButton*>& buttons) {
    DayStrip strip;
    strip.widget = new QWidget(parent);
    strip.widget->setFixedHeight(33);
    strip.labName = new QLabel(strip.widget);
    strip.labName->setObjectName(QStringLiteral("labName"));
    styleTitle(strip.labName, titleColour);
    strip.DateEdit1 = new CalendarDateEdit(strip.widget);
    strip.DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    strip.DateEdit1->setBlank();
    strip.DateEdit1->setMinimumWidth(120);
    auto* row = new QHBoxLayout(strip.widget);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(strip.labName);
    row->addWidget(strip.DateEdit1);
    row->addStretch(1);
    // Tab order as read: title, date, then the buttons left to right.
    QWidget* previous = strip.DateEdit1;
    for (QPushButton* b : buttons) {
        row->addWidget(b);
        // Each button is chained after the widget before it, so Tab goes from the date to the
        // first button and then on to the right.
        QWidget::setTabOrder(previous, b);
        previous = b;
    }
    return strip;
}

} // namespace views
