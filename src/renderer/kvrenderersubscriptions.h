/*
 * Lists, as a compile-time tuple, the score event types that a renderer connects to. Code that
 * walks the tuple needs a matching handler for each type in it, so adding an event here goes
 * together with adding its onEvent specialisation. The position in the tuple sets the order of
 * connection, so moving an entry changes that order.
 */
#pragma once

#include "kv/scoreevents.h"

#include <tuple>

// The score events a renderer follows, in the order in which it connects to them. Each has a
// handler KVRendererImpl::onEvent<E> in kvrendererevents.cpp.
using KVRendererSubscriptions = std::tuple<
    kv::evt::AddBar, kv::evt::AddBars, kv::evt::RemoveBar, kv::evt::RemoveBars,
    kv::evt::ModifyBarRange, kv::evt::ModifyBarRangeAllTracks, kv::evt::TrackClefChanged,
    kv::evt::TrackBankChanged, kv::evt::BankChanged, kv::evt::TrackPlayback,
    kv::evt::ScoreCursorMoved, kv::evt::PropertyChanged, kv::evt::PropertiesChanged,
    kv::evt::HeaderAndFooterChanged, kv::evt::RequestDisplayUpdate,
    kv::evt::RequestDisplayFullUpdate, kv::evt::SetBarSection, kv::evt::UnsetBarSection,
    kv::evt::GlobalTempoChanged, kv::evt::ScoreChanged, kv::evt::BarAttribute,
    kv::evt::MasterBarAttribute, kv::evt::MasterBarTripletFeel, kv::evt::MasterBarKeySignature,
    kv::evt::MasterBarTimeSignature, kv::evt::MasterBarDirection, kv::evt::MasterBarRepeat,
    kv::evt::ChordsChanged, kv::evt::SlashStateChanged, kv::evt::TablatureStateChanged,
    kv::evt::StdNotationStateChanged, kv::evt::GuitarTuningChanged, kv::evt::TrackNameChanged,
    kv::evt::TrackShortNameChanged, kv::evt::TrackInstrumentChanged, kv::evt::NoteSelected,
    kv::evt::MasterBarFreeTime, kv::evt::ScoreViewMultiRest, kv::evt::LyricsChanged,
    kv::evt::CapoChanged, kv::evt::PartialCapoChanged, kv::evt::ConcertToneChanged,
    kv::evt::MasterBarDoubleBar, kv::evt::AnacrusisChanged, kv::evt::CoreAttributeChanged,
    kv::evt::VariationChanged, kv::evt::PickupChanged, kv::evt::LetRingThroughoutChanged,
    kv::evt::AutomationChanged, kv::evt::FullScoreSystemsLayoutChanged,
    kv::evt::TrackSystemsLayoutChanged>;

// Stops the build when an entry is added or lost without this number being changed too. It counts
// entries, not distinct types, so a type listed twice would count twice.
static_assert(std::tuple_size_v<KVRendererSubscriptions> == 51);
