// SPDX-License-Identifier: MIT
// Small helpers shared by the window tests and storms of both programs.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QtGlobal>

#include <algorithm>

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
    qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &msg) {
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

// The rows of a storm test: three fixed seeds in CI, or STORM_SEED and STORM_EVENTS
// for any other run.
inline void addStormRows(int defaultEvents)
{
    QTest::addColumn<uint>("seed");
    QTest::addColumn<int>("events");
    const int events = qEnvironmentVariableIntValue("STORM_EVENTS") > 0
            ? qEnvironmentVariableIntValue("STORM_EVENTS")
            : defaultEvents;
    if (qEnvironmentVariableIsSet("STORM_SEED")) {
        const uint seed = qEnvironmentVariable("STORM_SEED").toUInt();
        QTest::addRow("seed %u", seed) << seed << events;
        return;
    }
    for (uint seed : { 1u, 2u, 3u })
        QTest::addRow("seed %u", seed) << seed << events;
}

// What a storm remembers of its events. A failure names the seed, the failing event and
// every event up to it, the shortest sequence that shows the fault. A soak
// (STORM_REPORT=1) keeps no list, so that its memory figures are the window's own, and
// prints resident memory and heap in use after a warm-up, half way and at the end, with
// the event rate: memory first rises to the mark of the largest paste (Qt's line edits
// keep their undo lists' room) and must stay level from the middle on.
class StormLog
{
public:
    StormLog(uint seed, int events)
        : m_seed(seed), m_events(events), m_report(qEnvironmentVariableIsSet("STORM_REPORT")),
          m_warmUp(std::min(events / 10, 1000))
    {
    }

    void record(int index, const QString &event)
    {
        if (m_report && (index == m_warmUp || index == m_events / 2)) {
            const int at = index == m_warmUp ? 0 : 1;
            m_resident[at] = residentKiB();
            m_heap[at] = heapInUseKiB();
            if (at == 0)
                m_clock.start();
        }
        if (!m_report || m_done.isEmpty())
            m_done << event;
        else
            m_done.back() = event;
    }

    QString failure(const QString &fault) const
    {
        if (m_report)
            return QStringLiteral("seed %1, event %2: %3; run the seed without STORM_REPORT "
                                  "for the events before it")
                    .arg(m_seed)
                    .arg(m_done.back(), fault);
        QString text = QStringLiteral("seed %1, event %2: %3\nevents up to the failure:")
                               .arg(m_seed)
                               .arg(m_done.size() - 1)
                               .arg(fault);
        for (qsizetype k = 0; k < m_done.size(); ++k)
            text += QStringLiteral("\n  %1: %2").arg(k).arg(m_done[k]);
        return text;
    }

    void finish() const
    {
        if (!m_report)
            return;
        const double seconds = m_clock.elapsed() / 1000.0;
        qInfo("soak: %d events, %.0f events/s; after %d events, half way and at the end: "
              "resident memory %lld, %lld and %lld KiB, heap in use %lld, %lld and %lld KiB",
              m_events, (m_events - m_warmUp) / seconds, m_warmUp, m_resident[0], m_resident[1],
              residentKiB(), m_heap[0], m_heap[1], heapInUseKiB());
    }

private:
    uint m_seed;
    int m_events;
    bool m_report;
    int m_warmUp;
    QStringList m_done;
    QElapsedTimer m_clock;
    qint64 m_resident[2] = {};
    qint64 m_heap[2] = {};
};

} // namespace testsupport
