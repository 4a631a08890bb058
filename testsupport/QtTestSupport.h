// SPDX-License-Identifier: MIT
// Small helpers shared by the window tests and storms of both programs.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace testsupport {

// The offscreen platform warns on every top-level window it cannot size-hint; that
// noise would bury the tests' own messages. Call once the test framework's handler is
// in place (initTestCase), so that everything else still reaches it.
inline void quietOffscreenWarnings()
{
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &msg) {
        if (!msg.contains(QLatin1String("propagateSizeHints")))
            previous(type, context, msg);
    });
}

// The process's resident set in KiB where the system tells it (Linux); 0 elsewhere.
// Freed heap goes back to the system first (glibc keeps it otherwise), so that what is
// left is what the program still holds, not the high-water mark of large pastes.
inline qint64 residentKiB()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Bytes of heap the process holds right now (glibc); -1 where that cannot be told.
// Unlike the resident set it does not keep the high-water mark of freed blocks.
inline qint64 heapInUseKiB()
{
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return qint64((info.uordblks + info.hblkhd) / 1024);
#else
    return -1;
#endif
}

// A storm's failure: the seed, the failing event and every event up to it, numbered,
// which is the shortest sequence that shows the fault.
inline QString stormFailure(uint seed, const QStringList &events, const QString &fault)
{
    QString text = QStringLiteral("seed %1, event %2: %3\nevents up to the failure:")
                           .arg(seed)
                           .arg(events.size() - 1)
                           .arg(fault);
    for (qsizetype k = 0; k < events.size(); ++k)
        text += QStringLiteral("\n  %1: %2").arg(k).arg(events[k]);
    return text;
}

} // namespace testsupport
