#pragma once

#include "events/rational.h"
#include "kv/scoremodelindex.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/bandrecord.h"
#include "renderer/interfaces/volumeramp.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// The bands of a system: for every staff entry and group, one BandRecord per kind, with the
// texts and beats that the elements' data words refer to. Staff renderers and the system
// register elements while the system is laid out; layoutBands then assigns rows (bands of
// different kinds share a row when their elements cannot collide), asks each kind's renderer
// for its row height and stacks the rows: row 0 holds the highest kinds. Plain data; the system
// answers the geometry questions through Host. GUI thread only.
class KVBandMap
{
public:
    // What the row assignment asks of the system that owns the map.
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual int firstBar() const = 0;
        virtual int lastBar() const = 0;
        // Called once per layoutBands before any other question about that staff.
        virtual void setCurrentStaff(int staff) = 0;
        // Steps to the next drawing offset of the system (into the next bar after a bar's
        // last one); false at the system's last offset.
        virtual bool advanceDrawingOffset(int& bar, utils::rational& offset) const = 0;
        virtual int offsetX(int bar, const utils::rational& offset) const = 0;
        // The kind's renderer sizes; never asked for kinds without a renderer.
        virtual int laneHeight(int kind) = 0;
        virtual int laneExtent(int kind) = 0;
        // How far an element's ink reaches left and right of its beat.
        virtual std::pair<int, int> elementSpan(int /*kind*/, int /*data*/) { return {0, 0}; }
        // Where an element whose ink has that span stands: at its offset's x, or left of it
        // when its ink would run past the system's right edge.
        virtual int elementX(int bar, const utils::rational& offset, std::pair<int, int> /*span*/)
        {
            return offsetX(bar, offset);
        }
    };

    // Empties every band, text, beat and volume ramp.
    void clear();

    // Register one element; false (nothing stored) for a kind without a renderer or a group
    // other than BandsAbove and BandsBelow. A data word of 0 is not stored.
    bool addBarBandElement(int staff, int bar, int kind, int group, int data);
    bool addBeatBandElement(int staff, int bar, int kind, int group, const utils::rational& offset,
                            int data, bool wholeBar);
    // Removes the offsets of bars first..last from every band of a staff; records and data
    // words stay.
    void eraseBars(int staff, int firstBar, int lastBar);

    // Equal texts share an index.
    int internBandText(const QString& text);
    // Every call appends a new entry.
    int registerBandBeat(const kv::ScoreModelIndex& beat);
    int addVolumeRamp(const VolumeRamp& ramp);
    // Indexes returned by the registrations above; anything else gives an empty value.
    QString bandText(int index) const;
    kv::ScoreModelIndex bandBeat(int index) const;
    VolumeRamp volumeRamp(int index) const;
    int bandTextCount() const { return int(m_texts.size()); }
    int bandBeatCount() const { return int(m_beats.size()); }

    bool hasStaff(int staff) const { return m_map.count(staff) != 0; }
    // The bands of one kind over every staff and group.
    std::vector<const BandRecord*> bandsOfKind(int kind) const;
    // The bands of a staff and group; an empty map when there are none.
    const BandKindMap& bandEntries(int staff, int group) const;
    // The same bands for the system's vertical stacking to move; null when there are none.
    BandKindMap* bandEntriesToPlace(int staff, int group);
    // max(0, lowest row bottom) - min(0, highest row top); 0 without bands.
    int bandGroupHeight(int staff, int group) const;
    // The lowest row bottom among the bands that have an element at the offset, or span the
    // bar; 0 when none.
    int bandGroupHeightAt(int staff, int group, int bar, const utils::rational& offset) const;

    // Row assignment, row heights and stacking of one staff; nothing without bands.
    void layoutBands(int staff, Host& host);

    // Row helpers over one group's bands.
    static int rowCount(const BandKindMap& bands);
    static int rowHeight(const BandKindMap& bands, int row);
    // -1 for a row without bands.
    static int rowLowestKind(const BandKindMap& bands, int row);
    static void swapRows(BandKindMap& bands, int row1, int row2);
    static void setRowGeometry(BandKindMap& bands, int row, int y, int height);

private:
    BandRecord& record(int staff, int group, int kind);
    void assignRows(int staff, Host& host);
    static void orderRows(BandKindMap& bands, int group);
    static bool canShareRow(const BandRecord& a, const BandRecord& b, Host& host);
    static void splitOverlappingTexts(BandRecord& band, int group, Host& host);
    static bool offsetsCompatible(int bar, const BandRecord& a, const BandRecord& b, Host& host);
    // False when an element of first reaches the next offset of its bar where second has one.
    static bool clearOfNextOffset(int bar, const std::set<utils::rational>& first,
                                  const std::set<utils::rational>& second, int firstExtent,
                                  int secondExtent, bool vibratoOnly, Host& host);

    std::map<int, std::map<int, BandKindMap>> m_map;
    QStringList m_texts;
    std::vector<kv::ScoreModelIndex> m_beats;
    std::vector<VolumeRamp> m_volumeRamps;
};
