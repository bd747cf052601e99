<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>QMessageBox</name>
    <message>
        <location filename="../korvalin.cpp" line="254"/>
        <source>Open document from link</source>
        <translation>Ouvrir un document depuis un lien</translation>
    </message>
    <message>
        <location filename="../korvalin.cpp" line="255"/>
        <source>Malformed link %1</source>
        <translation>Lien mal formé %1</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../main.cpp" line="22"/>
        <source>No score is open.</source>
        <translation>Aucune partition n&apos;est ouverte.</translation>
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
