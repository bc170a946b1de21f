#pragma once

#include <atomic>
#include <functional>

#include <QDialog>
#include <QString>
#include <QThread>

namespace Ui {
class Tfrmjdt;
}
class Tfrmjdt;

// The progress window's ticker: every 10 ms it runs one tick of the window on
// the main thread and waits for it. It touches no window state itself.
class TJDTXS : public QThread {
    Q_OBJECT
public:
    explicit TJDTXS(Tfrmjdt *window);
    void RequestStop() { stop_ = true; }

protected:
    void run() override;

private:
    Tfrmjdt *window_;
    std::atomic<bool> stop_{false};
};

// The progress window of long imports: a label, a bar that follows the
// caller's GetPosition, and a close box once the position has not moved for
// more than 30 ticks. Created per operation into frmjdt; freed when it closes.
class Tfrmjdt : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmjdt(QWidget *parent = nullptr);
    ~Tfrmjdt() override;

    QString LabelText;
    std::function<int()> GetPosition;

    void SetMax(int n);
    void SetMin(int n);
    void Prepare() {}
    void StartProgress();
    void SetTitle(const QString &text) { setWindowTitle(text); }
    void StopProgress();

    // One tick (run on the main thread).
    Q_INVOKABLE void Tick();
    bool HasCloseBox() const;
    QString LabelShown() const;
    int BarPosition() const;
    int IdleTicks() const { return idle_; }

    void done(int r) override;

private:
    void stopTicker();

    Ui::Tfrmjdt *ui;
    TJDTXS *ticker_ = nullptr;
    int last_ = 0;
    int idle_ = 0;
};

extern Tfrmjdt *frmjdt;
