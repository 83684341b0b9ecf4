#pragma once

// Drives a modal dialog that an action opens with exec(): `trigger` opens it; once a visible dialog whose
// class name is `className` appears, `drive` runs on it inside the dialog's own event loop (it may click,
// type and check; message boxes need a ZirMessageBoxAnswerer alive). A dialog that `drive` left open is
// then rejected, so a failed check never hangs the test. Returns false when no such dialog appeared.
//
//   QVERIFY(zirDriveModal([&] { action->trigger(); }, "ZirKxs1307SystemSettingDlg", [&](QDialog *d) { ... }));

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

inline bool zirDriveModal(const std::function<void()> &trigger, const char *className,
                          const std::function<void(QDialog *)> &drive)
{
    bool ran = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(w);
            if (ran || !dialog || !dialog->isVisible() || qstrcmp(dialog->metaObject()->className(), className))
                continue;
            ran = true;
            poll.stop();
            drive(dialog);
            if (dialog->isVisible())
                dialog->reject();
            return;
        }
    });
    poll.start();
    trigger();
    return ran;
}
