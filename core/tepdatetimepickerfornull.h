#pragma once

#include <QDateEdit>

class QCheckBox;

// The date box for optional dates (contract, permit, completion, cancellation):
// a date edit with a check box that is always shown. Unchecked means "no date";
// the date text is then hidden, leaving only the check box and the drop-down
// button. A checked box stays readable while disabled.
class TepDateTimePickerForNull : public QDateEdit {
    Q_OBJECT
public:
    explicit TepDateTimePickerForNull(QWidget *parent = nullptr);

    bool isChecked() const;
    void setChecked(bool checked);
    QCheckBox *checkBox() const { return check_; }

signals:
    void checkedChanged(bool checked);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateLook();

    QCheckBox *check_;
};
