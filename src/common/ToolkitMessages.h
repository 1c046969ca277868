#pragma once

#include <QLoggingCategory>

// Qt Multimedia's sound-server client writes its complaints as bare warnings, without a
// category the logging rules could switch off: with no sound server running, the first sound
// the client asks for puts "PulseAudioService: pa_context_connect() failed" on the error output
// of a session that has nothing wrong with it (the client then simply has no sound device).
// These lines (warnings and below) are routed into this category as traces, off unless asked
// for (QT_LOGGING_RULES="qt.multimedia.soundserver.debug=true"); every other message passes as
// it came.
Q_DECLARE_LOGGING_CATEGORY(lcSoundServer)

namespace ToolkitMessages {
// Puts the routing above the message handler in place; once a process, later calls do nothing.
void install();
// Whether a message is one of the sound-server lines routed into lcSoundServer.
bool isSoundServerLine(const QMessageLogContext &context, const QString &message);
} // namespace ToolkitMessages
