#pragma once

#include <sys/types.h>

// An X server (Xvfb) of the test's own, on a display it chooses itself so
// that tests running at once do not collide. Made before the application:
// it points DISPLAY at the server and the platform at xcb, for tests of what
// a window shows on a real display (the software renderer's grab is empty
// offscreen) or of how windows stack.
class XServer
{
public:
    XServer();
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    bool isRunning() const { return m_display >= 0; }
    int display() const { return m_display; }

private:
    pid_t m_pid = -1;
    int m_display = -1;
};
