#ifndef NORVELA_PAGELISTENINGDEVICE_H
#define NORVELA_PAGELISTENINGDEVICE_H

#include <functional>
#include <utility>

// A printer or PDF writer that tells a listener of every page it begins
// after the first, so that a long drawing run can show how far it got.
template<typename Device>
class PageListeningDevice : public Device
{
public:
    using Device::Device;

    void setPageListener(std::function<void()> listener) { m_listener = std::move(listener); }

    bool newPage() override
    {
        const bool ok = Device::newPage();
        if (m_listener)
            m_listener();
        return ok;
    }

private:
    std::function<void()> m_listener;
};

#endif
