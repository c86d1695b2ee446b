#pragma once

namespace rx {

// A screen's state holder, kept in the Registry. onInit runs when the registry first hands it
// out, onReady once after the first frame of the page that shows it, onClose when the registry
// removes it.
class Controller {
public:
    virtual ~Controller() = default;

    virtual void onInit() {}
    virtual void onReady() {}
    virtual void onClose() {}

    // Runs onReady the first time only.
    void ready()
    {
        if (m_ready)
            return;
        m_ready = true;
        onReady();
    }

private:
    bool m_ready = false;
};

} // namespace rx
