#pragma once

// The font database is read on the first use of a font: fontconfig's configuration and the
// list of every installed face, milliseconds that fell on the main window's first build. Read
// on a pool thread while the client opens its database and logs in, it is ready by then; the
// main thread waits only if it needs a font before the read is done.
class StartupFonts
{
public:
    // Starts the read on the global thread pool; needs the application object.
    static void warmUp();
    // Before the application object goes (the read needs it, and the pool outlives it): a read
    // not yet begun is taken back, one under way is waited for until it signals its end.
    static void finish();
};
