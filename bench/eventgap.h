#pragma once

// Measures how long a window's event loop goes unserved: a timer that should
// tick every 10 ms records the longest time between two of its ticks.
// longestMs() also counts the time since the last tick, so that a run that
// ends in a long unserved stretch is not missed.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

class EventGapMeter
{
public:
    EventGapMeter()
    {
        m_ticker.setInterval(10);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, sinceTickMs());
            m_sinceTick.restart();
        });
    }

    void start()
    {
        m_longest = 0;
        m_sinceTick.start();
        m_ticker.start();
    }
    void stop() { m_ticker.stop(); }
    // The longest gap between ticks, without the time since the last one.
    double longestTickGapMs() const { return m_longest; }
    double sinceTickMs() const { return m_sinceTick.nsecsElapsed() / 1e6; }
    double longestMs() const { return std::max(m_longest, sinceTickMs()); }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
};
