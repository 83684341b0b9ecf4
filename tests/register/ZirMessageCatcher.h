/*
 * Records each Qt log message of one chosen type while an object lives: the constructor clears the
 * list and installs handler, and the destructor puts back the previous handler. The type, list and
 * previous handler sit in one function-local static that every catcher shares.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the messages of one kind while it lives (one catcher at a time).
class ZirMessageCatcher
{
public:
    explicit ZirMessageCatcher(QtMsgType type)
    {
        state().type = type;
        state().messages.clear();
        state().previous = qInstallMessageHandler(handler);
    }
    ~ZirMessageCatcher() { qInstallMessageHandler(state().previous); }

    static const QStringList &messages() { return state().messages; }

private:
    struct State
    {
        QtMsgType type = QtDebugMsg;
        QStringList messages;
        QtMessageHandler previous = nullptr;
    };
    static State &state()
    {
        static State s;
        return s;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &msg)
    {
        if (type == state().type)
            state().messages << msg;
    }
};
