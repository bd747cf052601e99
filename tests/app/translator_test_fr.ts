<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>KorvalinWindow</name>
    <message>
        <source>About Plenora Player</source>
        <translation>À propos de Plenora Player</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter (fenêtre)</translation>
    </message>
</context>
<context>
    <name>QMenuBar</name>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
</context>
</TS>
