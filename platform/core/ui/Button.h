#pragma once
// A button: a tap on its rect calls its bindings, in the order they were added, unless it is
// not interactable. Its look comes from an Image on the same object.

#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace kf {

class Button : public Component {
  public:
    bool interactable = true;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.8f, 0.8f, 0.8f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
    bool pressed = false;  // held down right now (drawing)

    void AddListener(std::function<void()> action) { onClick.push_back(std::move(action)); }
    void RemoveAllListeners() { onClick.clear(); }
    // Calls the bindings when interactable and shown; returns whether it did.
    bool Click();
    std::size_t ListenerCount() const { return onClick.size(); }

    void Configure(const ComponentSettings& settings) override;
    void Describe(Value& out) const override;

  private:
    std::vector<std::function<void()>> onClick;
};

}  // namespace kf
