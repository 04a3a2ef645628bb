#pragma once
// A connection to the X server, held for a whole window test. An X server that loses its last
// client resets itself, and a window opened while it does cannot reach it: SDL then quietly takes
// its offscreen driver instead. Held open, the server keeps a client between one window closing
// and the next opening, however slowly a loaded machine lets it reset.

namespace kf::test {

class XDisplayHold {
  public:
    XDisplayHold() = default;
    ~XDisplayHold() { Close(); }
    XDisplayHold(const XDisplayHold&) = delete;
    XDisplayHold& operator=(const XDisplayHold&) = delete;

    // Connects to the server $DISPLAY names; false when it cannot.
    bool Open();
    void Close();

  private:
    void* display = nullptr;  // Xlib's Display, whose header stays out of the tests' own
};

}  // namespace kf::test
