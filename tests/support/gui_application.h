#pragma once

// The one QGuiApplication of a test program, made on first use and kept for the whole run (fonts
// and image plugins need it), on the offscreen platform unless another is set.
#include <QGuiApplication>

namespace oravel::testing {

inline void ensureGuiApplication() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
}

} // namespace oravel::testing
