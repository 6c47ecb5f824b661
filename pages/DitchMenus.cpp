/*
 * Builds the right-click menus for a field and for the empty ground, and carries out the choice.
 * Each menu comes in three steps: one method fills the items and the lists behind them, one shows
 * the menu asynchronously, and one maps the returned id back to an action. The lists travel with
 * the callback, because an id in the product or gate ranges means nothing without the list it was
 * numbered from.
 */
#include "DitchView.h"
#include "mixer/HardwareDialog.h"
#include "window/ProductMenus.h"

namespace vesk::zanjara::ui
{
namespace
{
// Ids start at 1 because JUCE returns 0 for a dismissed menu. Products count up from 1000 and gate
// targets from 2000, so the two ranges stay apart while the product list has at most 1000 entries.
enum FieldItem
{
    kTurn = 1,
    kReset = 2,
    kOpen = 3,
    kRemove = 4,
    kLearnLevel = 5,
    kLearnOn = 6,
    kBoxSettings = 9,
    kAfterBase = 1000,
    kDigBase = 2000
};

// The ground menu numbers its products from 1, so this id has to stay above the longest list; it
// is also tested first.
constexpr int kNewBox = 9000;
const juce::String kNoProducts { "NO VESK PRODUCTS FOUND ON THIS COMPUTER" };
} // namespace

juce::PopupMenu DitchView::fieldMenuItems (const Card& card, juce::StringArray& targets, std::vector<ProductInfo>& after) const
{
    const auto name = rig::shortName (card.product);
    const auto f = engine->field (card.uid);
    const auto self = "field:" + card.uid;

    juce::PopupMenu menu;
    menu.addSectionHeader (name);
    menu.addItem (kTurn, (bool) f.getProperty (rig::on, true) ? "TURN OFF (EVERY SETTING STAYS)" : "TURN ON");
    menu.addItem (kReset, "RESET " + name + "  (LEVEL BACK TO 0 dB, ON)");
    menu.addSeparator();
    if (card.kind == rig::kHardware)
        menu.addItem (kBoxSettings, "BOX SETTINGS...  (PORT, CHANNEL, ITS INPUTS, LATE)");
    else
        menu.addItem (kOpen, "OPEN " + name + "'S WINDOW", card.live);

    after.clear();
    if (card.givesAudio)
    {
        juce::PopupMenu effects;
        addProductsToMenu (effects, engine->maker, kAfterBase, after, rig::kEffect);
        menu.addSubMenu ("ADD AFTER (INTO THE CHAIN)", effects);
    }

    targets.clear();
    juce::PopupMenu dig;
    for (const auto& other : engine->rigTree.getChildWithName (rig::FIELDS))
    {
        const auto uid = other[rig::uid].toString();
        const auto it = std::find_if (cards.begin(), cards.end(), [&uid] (const auto& c) { return c->uid == uid; });
        // Skips the field itself and any field without a card, since what a field takes is read
        // from its card.
        if (uid == card.uid || it == cards.end())
            continue;
        const auto otherName = rig::shortName (other[rig::product].toString());
        if (card.givesAudio && (*it)->takesAudio && ! engine->wouldLoop (self, "field:" + uid))
        {
            // Each target is stored as kind, a bar, then destination, and its id is the base plus
            // its index. The third one added gets 2000 + 3 - 1 = 2002, which fieldMenuChosen turns
            // back into index 2. Adding to the list must therefore come before adding the item.
            targets.add (rig::kAudio + "|field:" + uid);
            dig.addItem (kDigBase + targets.size() - 1, "SEND TO " + otherName);
        }
        // Unlike audio, MIDI targets are offered without a loop check.
        if (card.producesMidi && (*it)->acceptsMidi)
        {
            targets.add (rig::kMidi + "|field:" + uid);
            dig.addItem (kDigBase + targets.size() - 1, "MIDI TO " + otherName);
        }
    }
    if (card.givesAudio)
        for (int n = 1; n <= juce::jmax (1, engine->getTotalNumOutputChannels() / 2); ++n)
        {
            const auto out = "out:" + juce::String (n);
            targets.add (rig::kAudio + "|" + out);
            dig.addItem (kDigBase + targets.size() - 1, "TO " + engine->describe (out));
        }
    if (card.producesMidi)
        for (const auto& port : engine->hub.outputs())
        {
            targets.add (rig::kMidi + "|midiout:" + port);
            dig.addItem (kDigBase + targets.size() - 1,
                         "MIDI TO " + port + (engine->portOn ("out", port) ? "" : "  (TURNS THE PORT ON)"));
        }
    if (! targets.isEmpty())
        menu.addSubMenu ("DIG A GATE", dig);

    menu.addItem (kRemove, "REMOVE FROM THE RIG  (UNDO BRINGS IT BACK, WITH ITS SOUND)");
    menu.addSeparator();
    if (card.givesAudio)
        menu.addItem (kLearnLevel, "MIDI LEARN  -  LEVEL");
    menu.addItem (kLearnOn, "MIDI LEARN  -  ON / OFF");
    return menu;
}

void DitchView::fieldMenu (Card& card)
{
    juce::StringArray targets;
    std::vector<ProductInfo> after;
    auto menu = fieldMenuItems (card, targets, after);
    // The uid and both lists are captured by value, because the locals are gone and the card may
    // be too by the time an item is picked.
    menu.showMenuAsync ({}, [page = juce::Component::SafePointer<DitchView> (this), uid = card.uid, targets, after] (int id)
                        {
                            if (page != nullptr)
                                page->fieldMenuChosen (id, uid, targets, after);
                        });
}

void DitchView::fieldMenuChosen (int id, const juce::String& uid, const juce::StringArray& targets,
                                 const std::vector<ProductInfo>& after)
{
    const auto f = engine->field (uid);
    // The field can disappear while its menu is open, so it is looked up again before anything
    // acts on it.
    if (id == 0 || ! f.isValid())
        return;

    const auto learn = [this] (const juce::String& target, const char* hint)
    {
        // Replaced whole: the engine binds the next controller move to whatever waits here.
        engine->learnTarget = target;
        say ("MIDI LEARN  |  " + engine->describeTarget (target) + "  |  " + hint);
    };

    if (id == kTurn)
        engine->setFieldOn (uid, ! (bool) f.getProperty (rig::on, true));
    else if (id == kReset)
        resetField (uid);
    else if (id == kOpen)
    {
        if (openWindow)
            openWindow (uid);
    }
    else if (id == kBoxSettings)
        showHardwareDialog (*engine, uid, say);
    else if (id == kRemove)
        removeField (uid);
    else if (id == kLearnLevel)
        learn ("field:" + uid + ":level", "MOVE A KNOB OR FADER ON YOUR CONTROLLER");
    else if (id == kLearnOn)
        learn ("field:" + uid + ":on", "PRESS A BUTTON ON YOUR CONTROLLER");
    else if (id >= kAfterBase && id - kAfterBase < (int) after.size())
        addAfter (uid, after[(size_t) (id - kAfterBase)]);
    else if (id >= kDigBase && id - kDigBase < targets.size())
    {
        const auto target = targets[id - kDigBase];
        // Splits at the first bar only, so a MIDI port whose name contains a bar keeps its full
        // name.
        const auto kind = target.upToFirstOccurrenceOf ("|", false, false);
        const auto dst = target.fromFirstOccurrenceOf ("|", false, false);
        const auto end = rig::parse (dst);
        // Keeps what the menu item announced: a MIDI port that is off is turned on before the gate
        // into it is added.
        if (end.kind == rig::End::midiOut && ! engine->portOn ("out", end.id))
            engine->setPortOn ("out", end.id, true);
        engine->addGate (kind, "field:" + uid, dst);
    }
}

juce::PopupMenu DitchView::groundMenuItems (std::vector<ProductInfo>& list) const
{
    juce::PopupMenu menu;
    list.clear();
    addProductsToMenu (menu, engine->maker, 1, list, {});
    // The notice is disabled and has a negative id, so it can't be taken for a product.
    if (list.empty())
        menu.addItem (-1, kNoProducts, false);
    menu.addSeparator();
    menu.addItem (kNewBox, "+ HARDWARE  (A BOX ON YOUR DESK)...");
    return menu;
}

void DitchView::groundMenu()
{
    std::vector<ProductInfo> list;
    auto menu = groundMenuItems (list);
    menu.showMenuAsync ({}, [page = juce::Component::SafePointer<DitchView> (this), list] (int id)
                        {
                            if (page != nullptr)
                                page->groundMenuChosen (id, list);
                        });
}

void DitchView::groundMenuChosen (int id, const std::vector<ProductInfo>& list)
{
    if (id == kNewBox)
        showHardwareDialog (*engine, {}, say);
    else if (id >= 1 && id <= (int) list.size())
    {
        // Product ids start at 1 and the list at 0, so id 1 is the first entry.
        const auto& product = list[(size_t) id - 1];
        engine->addField (product);
        say ("ADDED  |  " + rig::shortName (product.name));
    }
}
} // namespace vesk::zanjara::ui
