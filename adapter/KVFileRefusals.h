#pragma once

#include <QString>

// Every refusal of the drive met in the file doors is said in the log with the drive's reason,
// whatever the caller then makes of it: a caller that can go on without the file (a missing
// template, a folder it only tidies) would otherwise hide a failing drive from the operator.
//
// Said: an error of the system that is not a plain absence or a taken name (ENOENT, ENOTDIR,
// EEXIST are answers, not refusals), and none of the door's own refusals, which their callers
// explain. One call of the doors says at most one line, for its outermost step, and the same
// step on the same folder with the same reason is said once a minute at most: a recorder that
// retries a full drive every few seconds does not fill the log.
namespace KVFileRefusals {

bool isDriveRefusal(int code);

// Says the refusal when isDriveRefusal(code) and no outer door call is under way on this thread.
void say(const char *what, const QString &path, int code);

// Held for the length of one public door call: says `code` (read when it ends) as `what` on
// `path`; door calls made inside it say nothing of their own.
class Step
{
public:
    Step(const char *what, const QString &path, const int &code);
    ~Step();
    Step(const Step &) = delete;
    Step &operator=(const Step &) = delete;

private:
    const char *m_what;
    const QString &m_path;
    const int &m_code;
    bool m_outer;
};

// Says a refusal the database library reports in its own words (`text`, its error `code`): a
// drive that refuses the database's files is said as one that refuses the client's. `key`
// names the refusal for the once-a-minute rule.
void sayInWords(const QString &key, const QString &text);

// Tests: forget what was said, so the next refusal of a step is said again.
void resetForTests();

} // namespace KVFileRefusals
