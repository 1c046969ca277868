/*
 * Takes a snapshot of the inputs bound on a page and its nested pages, and later writes it back
 * into the same widgets. The constructor fills the snapshot through take(); putBack() compares it
 * with the screen through take() and same(), and changes what differs through show(). The snapshot
 * itself is not modified by this. Inputs and pages are held by guarded pointers, so one deleted in
 * between is skipped.
 */
#include "KeptEdits.h"

#include "PageProtocol.h"
#include "ParamDlg.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QSet>
#include <QSpinBox>

KeptEdits::KeptEdits(ParamDlg *page)
{
    if (!page)
        return;
    for (ParamDlg *p : QList<ParamDlg *>{page} + page->findChildren<ParamDlg *>()) {
        Page kept;
        kept.page = p;
        kept.unsaved = p->edits().unsaved();
        for (const RecordEdits::Binding &b : p->edits().bindings()) {
            // Area bindings are left out: their inputs are neither captured nor put back, though
            // the page's unsaved marks are still kept.
            if (b.input && b.kind != RecordEdits::Kind::Area)
                kept.inputs.append(take(b.input));
        }
        m_pages.append(kept);
    }
}

// Only the members that suit the widget's kind are filled; the rest keep their defaults, so same()
// can compare two snapshots of one input without knowing its kind.
KeptEdits::Shown KeptEdits::take(QWidget *input)
{
    Shown s;
    s.input = input;
    if (auto *button = qobject_cast<QAbstractButton *>(input)) {
        s.checked = button->isChecked();
    } else if (auto *group = qobject_cast<QGroupBox *>(input)) {
        s.checked = group->isChecked();
    } else if (auto *combo = qobject_cast<QComboBox *>(input)) {
        s.index = combo->currentIndex();
        s.text = combo->currentText();
        s.data = combo->currentData();
    } else if (auto *edit = qobject_cast<QLineEdit *>(input)) {
        s.text = edit->text();
    } else if (auto *time = qobject_cast<QDateTimeEdit *>(input)) {
        s.time = time->dateTime();
    } else if (auto *spin = qobject_cast<QSpinBox *>(input)) {
        s.number = spin->value();
    } else if (auto *slider = qobject_cast<QAbstractSlider *>(input)) {
        s.number = slider->value();
    }
    return s;
}

bool KeptEdits::same(const Shown &a, const Shown &b)
{
    // The item data is not compared; it only helps show() find the entry in a refilled list.
    return a.index == b.index && a.text == b.text && a.checked == b.checked
        && a.number == b.number && a.time == b.time;
}

bool KeptEdits::show(const Shown &s)
{
    QWidget *input = s.input;
    if (auto *button = qobject_cast<QAbstractButton *>(input)) {
        button->setChecked(s.checked);
    } else if (auto *group = qobject_cast<QGroupBox *>(input)) {
        group->setChecked(s.checked);
    } else if (auto *combo = qobject_cast<QComboBox *>(input)) {
        // The entry where it was, or the entry of that text or of that value where the page
        // filled the list anew: the edit is its value, not its place in a list.
        int index = s.index < combo->count() && combo->itemText(s.index) == s.text
            ? s.index
            : combo->findText(s.text);
        if (index < 0 && s.data.isValid())
            index = combo->findData(s.data);
        if (s.index >= 0 && index < 0)
            return false;
        // If nothing was selected at capture time, the selection is cleared even where the text
        // search found an entry.
        combo->setCurrentIndex(s.index < 0 ? -1 : index);
    } else if (auto *edit = qobject_cast<QLineEdit *>(input)) {
        edit->setText(s.text);
    } else if (auto *time = qobject_cast<QDateTimeEdit *>(input)) {
        time->setDateTime(s.time);
    } else if (auto *spin = qobject_cast<QSpinBox *>(input)) {
        spin->setValue(int(s.number));
    } else if (auto *slider = qobject_cast<QAbstractSlider *>(input)) {
        slider->setValue(int(s.number));
    }
    return true;
}

int KeptEdits::putBack(QList<QPair<QPointer<QWidget>, QString>> *lost) const
{
    QSet<const QWidget *> missing;
    QSet<const QWidget *> shown;
    // Set by the program, not the operator: the kit notes no edit of its own here.
    const bool ready = RemoteConfig::pageReady();
    RemoteConfig::setPageReady(false);
    for (const Page &kept : std::as_const(m_pages)) {
        // An input another one refills or hides as it changes is shown after it: a second
        // round puts back what the first one's signals changed again.
        for (int round = 0; round < 3; ++round) {
            // The rounds stop early once nothing differs. An entry that moved from index 2 to 4 in
            // a refilled list differs in each round, as same() compares indexes, so there the
            // limit of three ends the loop.
            bool changed = false;
            for (const Shown &s : kept.inputs) {
                if (!s.input || same(take(s.input), s) || missing.contains(s.input))
                    continue;
                if (!show(s)) {
                    // Remembered so that later rounds skip the input and it is reported only once.
                    missing.insert(s.input);
                    if (lost)
                        lost->append({s.input, s.text});
                    continue;
                }
                changed = true;
                shown.insert(s.input);
            }
            if (!changed)
                break;
        }
        // Done after the rounds, since the signals of the inputs just set may have altered what
        // the page counts as unsaved.
        if (kept.page)
            kept.page->edits().keepUnsaved(kept.unsaved);
    }
    // The former value comes back rather than a plain true, as the page may already have been
    // marked not ready on entry.
    RemoteConfig::setPageReady(ready);
    return int(shown.size());
}
