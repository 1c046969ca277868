#pragma once

// The page rules the input sweep accepts: fields a page writes itself when the operator edits
// another one. Each rule names the page, the edited field that sets it going (its record and
// offsets), the record and offsets it writes, how those must read after the Save, and why.
// The sweep excuses a byte outside the operator's own fields only where a rule of this table
// names it and its check holds; any other byte a Save changed is a fault.

#include "KVSimDevice.h"
#include "RecordEdits.h"

#include <QByteArray>
#include <QHash>
#include <QList>

namespace PageRules {

// Which records of the written parameter a rule writes, beside the edited one's.
enum class Scope {
    SameRecord, // the record of the edited field
    Header,     // the parameter's header record
    EveryItem,  // every item record of the parameter
};

// How the written bytes must read after the Save for the rule to hold.
enum class Check {
    // Each written field holds the edited field's new bytes (a copy every channel keeps).
    Copy,
    // Each written one-byte field is on (not 0) exactly when the edited one is: a switch every
    // channel follows, whatever other value than 0 a channel held for on.
    SameFlag,
    // Each written field is one whose input the page showed changed on the screen as the
    // consequence of the edit (a list refilled, boxes a box took along): the operator saw it.
    Shown,
};

struct Rule
{
    int page;                        // catalogue index
    quint32 trigger;                 // the record of the edited field
    RecordEdits::Field triggerField; // the edited field (offset -1: any field of the record)
    quint32 paramId;                 // the record the rule writes
    Scope scope;
    RecordEdits::Field field;        // the offsets it writes
    Check check;
    const char *rule;                // the page's rule that writes them
};

inline const QList<Rule> &table()
{
    using F = RecordEdits::Field;
    static const QList<Rule> rules = {
        // The DVR live page: two device-wide choices of the header every channel keeps a copy
        // of.
        {0, 501, F{4, 1}, 501, Scope::EveryItem, F{10, 1}, Check::Copy,
         "live page: the first display choice of the header goes to every channel's copy"},
        {0, 501, F{5, 1}, 501, Scope::EveryItem, F{11, 1}, Check::Copy,
         "live page: the second display choice of the header goes to every channel's copy"},
        // The hybrid recorder's live page: the time shown on every channel or on none.
        {0, 573, F{57, 1}, 573, Scope::EveryItem, F{57, 1}, Check::SameFlag,
         "NVR live page on a hybrid recorder: the time box takes every channel along"},
        // The main stream page: a resolution refills the frame rates and bit rates (and
        // the mode's resolution byte follows it); a frame rate refills the bit rates.
        {5, 507, F{12, 1}, 507, Scope::SameRecord, F{13, 1}, Check::Shown,
         "main stream page: a resolution refills the frame-rate list"},
        {5, 507, F{12, 1}, 507, Scope::SameRecord, F{8, 4}, Check::Shown,
         "main stream page: a resolution refills the bit-rate list"},
        {5, 507, F{12, 1}, 507, Scope::SameRecord, F{15, 1}, Check::Shown,
         "main stream page: a resolution sets the resolution of its mode"},
        {5, 507, F{13, 1}, 507, Scope::SameRecord, F{8, 4}, Check::Shown,
         "main stream page: a frame rate refills the bit-rate list"},
        // The stream pages of the network recorders and cameras: a mode that shows the rate
        // entry puts the channel's rate into it, within what the entry takes.
        {5, 570, F{8, 1}, 570, Scope::SameRecord, F{10, 2}, Check::Shown,
         "main stream page: a mode shows the rate entry with the rate held within its range"},
        {8, 571, F{8, 1}, 571, Scope::SameRecord, F{10, 2}, Check::Shown,
         "sub stream page: a mode shows the rate entry with the rate held within its range"},
        {9, 572, F{8, 1}, 572, Scope::SameRecord, F{10, 2}, Check::Shown,
         "mobile stream page: a mode shows the rate entry with the rate held within its range"},
        // The motion and sensor-alarm pages' "all" box sets every channel box.
        {15, 516, F{12, 4}, 516, Scope::SameRecord, F{12, 4}, Check::Shown,
         "motion page: the all box ticks or clears every channel box"},
        {15, 516, F{12, 4}, 516, Scope::SameRecord, F{312, 4}, Check::Shown,
         "motion page: the all box ticks or clears every channel box past 32"},
        {16, 518, F{12, 4}, 518, Scope::SameRecord, F{12, 4}, Check::Shown,
         "sensor-alarm page: the all box ticks or clears every channel box"},
        {16, 518, F{12, 4}, 518, Scope::SameRecord, F{40, 4}, Check::Shown,
         "sensor-alarm page: the all box ticks or clears every channel box past 32"},
        // The camera's audio page (voice control): a codec picked refills the rate list and
        // resets the rate to the codec's own (the first rate for G726, 64k for the others),
        // which the page counts as the operator's change with the codec.
        {37, 581, F{7, 1}, 581, Scope::Header, F{9, 1}, Check::Shown,
         "audio page: a codec picked resets the rate to the codec's own, its list refilled"},
        // The SNMP page: the last version switched off takes the traps box off with it.
        {40, 584, F{4, 1}, 584, Scope::Header, F{37, 1}, Check::Shown,
         "SNMP page: with both versions off the traps box is cleared and hidden"},
    };
    return rules;
}

// A field of a record: a parameter, an item (RecordEdits::Header for the header) and offsets.
struct Place
{
    quint32 paramId = 0;
    int item = RecordEdits::Header;
    QList<RecordEdits::Field> fields;
};

inline bool overlaps(const RecordEdits::Field &a, const RecordEdits::Field &b)
{
    return a.offset < b.offset + b.width && b.offset < a.offset + a.width;
}

inline bool triggeredBy(const Rule &r, const Place &edited)
{
    if (edited.paramId != r.trigger)
        return false;
    if (r.triggerField.offset < 0)
        return true;
    for (const RecordEdits::Field &f : edited.fields) {
        if (overlaps(f, r.triggerField))
            return true;
    }
    return false;
}

// A record of a parameter as the device holds it: its header or one of its items.
inline QByteArray recordAt(const KVSimParamImage &records, int item)
{
    return item == RecordEdits::Header ? records.header : records.items.value(item);
}

// The fields the table excuses for the edits `edited` on page `page`, with the records after
// the Save and the fields whose inputs the page showed changed (`shown`): a rule's fields are
// excused only where its check holds for every record it writes.
inline QList<Place> excused(int page, const QList<Place> &edited,
                            const QHash<quint32, KVSimParamImage> &after,
                            const QList<Place> &shown)
{
    QList<Place> list;
    for (const Rule &r : table()) {
        if (r.page != page)
            continue;
        for (const Place &e : edited) {
            if (!triggeredBy(r, e))
                continue;
            const KVSimParamImage records = after.value(r.paramId);
            QList<int> targets;
            switch (r.scope) {
            case Scope::SameRecord:
                targets << e.item;
                break;
            case Scope::Header:
                targets << RecordEdits::Header;
                break;
            case Scope::EveryItem:
                for (int k = 0; k < records.items.size(); ++k)
                    targets << k;
                break;
            }
            if (r.check == Check::SameFlag) {
                const QByteArray source = recordAt(after.value(e.paramId), e.item)
                                              .mid(r.triggerField.offset, 1);
                bool holds = source.size() == 1 && r.field.width == 1;
                for (int t : std::as_const(targets)) {
                    const QByteArray b = recordAt(records, t).mid(r.field.offset, 1);
                    holds = holds && b.size() == 1 && (b[0] != 0) == (source[0] != 0);
                }
                if (!holds)
                    continue;
                for (int t : std::as_const(targets))
                    list << Place{r.paramId, t, {r.field}};
            } else if (r.check == Check::Copy) {
                // The edited field's bytes as sent, in the edited record.
                const QByteArray source = recordAt(after.value(e.paramId), e.item)
                                              .mid(r.triggerField.offset, r.triggerField.width);
                bool holds = source.size() == r.field.width;
                for (int t : std::as_const(targets)) {
                    holds = holds
                        && recordAt(records, t).mid(r.field.offset, r.field.width) == source;
                }
                if (!holds)
                    continue;
                for (int t : std::as_const(targets))
                    list << Place{r.paramId, t, {r.field}};
            } else {
                for (const Place &s : shown) {
                    if (s.paramId != r.paramId || !targets.contains(s.item))
                        continue;
                    for (const RecordEdits::Field &f : s.fields) {
                        if (f.offset >= r.field.offset
                            && f.offset + f.width <= r.field.offset + r.field.width)
                            list << Place{r.paramId, s.item, {f}};
                    }
                }
            }
        }
    }
    return list;
}

} // namespace PageRules
