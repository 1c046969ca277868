#include "BlankTexts.h"

#include <algorithm>

namespace {
// One line a text: `{id, "why it stays empty"}`, sorted by id. tools/unworded-texts.py reads this
// table too, so keep each entry on one line.
const QList<BlankText> kBlankTexts = {
};
} // namespace

const QList<BlankText> &BlankTexts::all()
{
    return kBlankTexts;
}

bool BlankTexts::contains(int id)
{
    return std::any_of(kBlankTexts.cbegin(), kBlankTexts.cend(),
                       [id](const BlankText &b) { return b.id == id; });
}
