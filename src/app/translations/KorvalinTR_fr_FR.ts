<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>KeyboardController</name>
    <message>
        <location filename="../../playback/keyboardcontroller.cpp" line="6"/>
        <source>Instrument Panel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KorvalinMainFrame</name>
    <message>
        <location filename="../korvalinmainframeform.cpp" line="167"/>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinmainframeform.cpp" line="168"/>
        <source>Tab 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinmainframeform.cpp" line="169"/>
        <source>Tab 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinmainframeform.cpp" line="170"/>
        <source>Page</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KorvalinWindow</name>
    <message>
        <location filename="../korvalinwindowform.cpp" line="37"/>
        <source>About Plenora Player</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="38"/>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="38"/>
        <source>Close File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="39"/>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="39"/>
        <source>Quit Korvalin 6.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="40"/>
        <source>Page (1 by column)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="41"/>
        <source>Parchment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="42"/>
        <source>Vertical Screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="43"/>
        <source>Horizontal Screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="44"/>
        <source>Play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="45"/>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="46"/>
        <source>Rewind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="47"/>
        <source>Next Tab</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="48"/>
        <source>Previous Tab</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="49"/>
        <source>Play in loops / Speed Trainer...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="50"/>
        <source>Chords...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="51"/>
        <source>WYN [Wynthral Sound Engine]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="52"/>
        <source>Smooth Scrolling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="53"/>
        <source>Audio Settings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="54"/>
        <source>Score Information...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="54"/>
        <source>Open Score Information Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="55"/>
        <source>Track Properties...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="55"/>
        <source>Open Track Properties Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="56"/>
        <location filename="../korvalinwindowform.cpp" line="119"/>
        <source>First</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="56"/>
        <source>Go to First Track</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="57"/>
        <location filename="../korvalinwindowform.cpp" line="70"/>
        <source>Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="57"/>
        <source>Go to Previous Track</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="58"/>
        <location filename="../korvalinwindowform.cpp" line="71"/>
        <source>Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="58"/>
        <source>Go to Next Track</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="59"/>
        <location filename="../korvalinwindowform.cpp" line="72"/>
        <source>Last</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="59"/>
        <source>Go to Last Track</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="60"/>
        <source>Page (2 by column)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="61"/>
        <source>Enable Browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="62"/>
        <source>Fast Forward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="63"/>
        <source>First Bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="64"/>
        <source>Last Bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="65"/>
        <source>Metronome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="66"/>
        <source>Count Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="67"/>
        <source>Print...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="68"/>
        <source>Print Preview...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="69"/>
        <source>(Page Setup...)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="73"/>
        <source>Scales...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="73"/>
        <source>Scales</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="74"/>
        <source>Instrument Panel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="75"/>
        <source>MIDI Input Active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="76"/>
        <source>Preferences...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="77"/>
        <source>Full Screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="78"/>
        <source>Reduce TracksView</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="79"/>
        <source>Concert Tone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="80"/>
        <source>Multitrack</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="81"/>
        <source>WYNLoadInStatusBar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="81"/>
        <source>Show/hide WYNLoad in status bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="82"/>
        <source>Stylesheet...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="83"/>
        <source>Go to...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="84"/>
        <source>Tool Bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="85"/>
        <source>Track Instrument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="86"/>
        <source>Previous Section</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="87"/>
        <source>Next Section</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="88"/>
        <source>Play from the beginning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="89"/>
        <source>Launch Updater</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="89"/>
        <source>Quits Korvalin and starts the automatic updater.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="90"/>
        <source>Report a bug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="91"/>
        <source>Send feedback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="92"/>
        <source>Design Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="92"/>
        <source>Activates the Design Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="93"/>
        <source>Aide...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="94"/>
        <source>Playback while editing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="95"/>
        <source>Associate to Plenora weblinks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="96"/>
        <source>Insert a Beat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="97"/>
        <source>Delete the Beats</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="98"/>
        <source>Rest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="99"/>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="100"/>
        <source>Edit Voice 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="101"/>
        <source>Edit Voice 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="102"/>
        <source>Multi Voice Edition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="103"/>
        <source>Natural</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="104"/>
        <source>Edit Voice 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="105"/>
        <source>Free Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="106"/>
        <source>Repeat One Bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="107"/>
        <source>Repeat Two Bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="108"/>
        <source>Automatic Beams</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="109"/>
        <source>Force Beams</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="110"/>
        <source>Break Beams</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="111"/>
        <source>Left Hand Vibrato (Slight)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="112"/>
        <source>Left Hand Vibrato (Wide)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="113"/>
        <source>Vibrato w/ trem. bar (Slight)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="114"/>
        <source>Vibrato w/ trem. bar (Wide)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="115"/>
        <source>Add...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="116"/>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="117"/>
        <source>Move Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="118"/>
        <source>Move Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="120"/>
        <source>Copy Beats at the End</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="121"/>
        <source>Tie Beat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="122"/>
        <source>Transpose...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="123"/>
        <source>Automatic Finger Positioning...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="124"/>
        <source>Check Bar Duration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="125"/>
        <source>Bar Arranger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="126"/>
        <source>Complete/Reduce Bars with Rests</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="127"/>
        <source>WYNInfo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="128"/>
        <source>Palm Mute Beat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="129"/>
        <source>Before the Beat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="130"/>
        <source>On the Beat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="131"/>
        <source>Fermata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="132"/>
        <source>Arpeggio Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="133"/>
        <source>Turn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="134"/>
        <source>Inverted Turn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="135"/>
        <source>Upper Mordent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="136"/>
        <source>Lower Mordent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="137"/>
        <source>Barre...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="138"/>
        <source>Multi Rest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="139"/>
        <source>Slash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="140"/>
        <source>Timer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="141"/>
        <source>Anacrusis (Pickup Bar)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="142"/>
        <source>Arpeggio Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="143"/>
        <source>-n:m-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="144"/>
        <source>Staccatissimo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="145"/>
        <source>Tenuto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="146"/>
        <source>Directions...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="147"/>
        <source>Fade Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="148"/>
        <source>Volume Swell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="149"/>
        <source>Clef...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="150"/>
        <source>Move/Swap Voice...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="151"/>
        <source>Edit Voice 4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="152"/>
        <source>Left Hand Tapping</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="153"/>
        <source>Glissando</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="154"/>
        <source>Portamento</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="155"/>
        <source>Rasgueado</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="156"/>
        <source>Legato</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="157"/>
        <source>Sharp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="158"/>
        <source>Double sharp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="159"/>
        <source>Flat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="160"/>
        <source>Double flat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="161"/>
        <source>-2-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="162"/>
        <source>-4-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="163"/>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="164"/>
        <source>Break Secondary Beams</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="165"/>
        <source>Force Tuplet Bracket</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="166"/>
        <source>Save As Template...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="167"/>
        <source>Crescendo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="168"/>
        <source>Decrescendo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="169"/>
        <source>Swell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="170"/>
        <source>Let Ring Throughout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="171"/>
        <source>Let Ring Options...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="172"/>
        <source>Palm Mute Options...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="173"/>
        <source>Left Hand Fingering</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="174"/>
        <source>Right Hand Fingering</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="175"/>
        <source>Lyrics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="176"/>
        <source>Hide Let ring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="177"/>
        <source>Edit Automations...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="178"/>
        <source>Auto Accentuation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="179"/>
        <source>Auto Brush</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="180"/>
        <source>Playing Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="181"/>
        <source>Variation 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="182"/>
        <source>Variation 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="183"/>
        <source>Variation 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="184"/>
        <source>Variation 4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="185"/>
        <source>Insert Master Volume Automation...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="186"/>
        <source>Insert Master Pan Automation...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="187"/>
        <source>System layout...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="188"/>
        <source>Fine Tuning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="189"/>
        <source>Soundbanks changes...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="309"/>
        <source>Plenora</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="310"/>
        <source>Korvalin 6.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="320"/>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="321"/>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="322"/>
        <source>View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowcommands.cpp" line="25"/>
        <location filename="../korvalinwindowform.cpp" line="323"/>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowcommands.cpp" line="26"/>
        <source>The manual is not available in this version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowcommands.cpp" line="45"/>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowcommands.cpp" line="46"/>
        <source>Please restart Korvalin to use this translation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowcommands.cpp" line="58"/>
        <source>Plenora weblinks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowcommands.cpp" line="59"/>
        <source>Opening Plenora weblinks with this program is not available yet on this system.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="324"/>
        <source>Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="325"/>
        <source>Sound</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="326"/>
        <source>[BUG / FEEDBACK]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowform.cpp" line="327"/>
        <source>Section</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindow.cpp" line="386"/>
        <source>Saving is not available in this version of Plenora Player. Choose Discard to close the document.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindow.cpp" line="400"/>
        <source>Document &quot;%1&quot; has been modified.
Do you want to save modifications?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindow.cpp" line="642"/>
        <source>Notification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindow.cpp" line="643"/>
        <source>It seems you have dropped some soundbank file (.kvbank) with score files. Please, install bank files separately.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../korvalinwindowtabs.cpp" line="145"/>
        <source>Document &quot;%1&quot; has been modified.
Do you want to save changes?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LicenceAgreementDialog</name>
    <message>
        <location filename="../../widgets/licenceagreementdialog.cpp" line="14"/>
        <source>Plenora Player is free software. See the licence file that comes with the program.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../widgets/licenceagreementdialog.cpp" line="21"/>
        <source>Licence Agreement</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OpenFileFeature</name>
    <message>
        <location filename="../../features/openfilefeature.cpp" line="17"/>
        <source>Sound banks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../features/openfilefeature.cpp" line="18"/>
        <source>Installing sound banks is not available in this version.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlenoraFeature</name>
    <message>
        <location filename="../../features/plenorafeature.cpp" line="23"/>
        <source>The online library is not available in this version.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QMessageBox</name>
    <message>
        <location filename="../korvalin.cpp" line="257"/>
        <source>Open document from link</source>
        <translation>Ouvrir un document depuis un lien</translation>
    </message>
    <message>
        <location filename="../korvalin.cpp" line="258"/>
        <source>Malformed link %1</source>
        <translation>Lien mal formé %1</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>No score is open.</source>
        <translation type="vanished">Aucune partition n&apos;est ouverte.</translation>
    </message>
    <message>
        <location filename="../realmain.cpp" line="30"/>
        <source>%1 is running</source>
        <translation>%1 est en cours d&apos;exécution</translation>
    </message>
    <message>
        <location filename="../realmain.cpp" line="31"/>
        <source>%1 must be closed to install the updates. Please close %1 to go on with the update.</source>
        <translation>%1 doit être fermé pour installer les mises à jour. Veuillez fermer %1 pour poursuivre la mise à jour.</translation>
    </message>
</context>
</TS>
