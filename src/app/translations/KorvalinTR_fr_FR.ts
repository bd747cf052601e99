<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialogue</translation>
    </message>
    <message>
        <source>Version %1 (%2)</source>
        <translation>Version %1 (%2)</translation>
    </message>
    <message>
        <source>Development</source>
        <translation>Développement</translation>
    </message>
    <message>
        <source>Score engraving</source>
        <translation>Gravure des partitions</translation>
    </message>
    <message>
        <source>Sound engine</source>
        <translation>Moteur sonore</translation>
    </message>
    <message>
        <source>Music fonts</source>
        <translation>Polices musicales</translation>
    </message>
    <message>
        <source>Sound bank</source>
        <translation>Banque de sons</translation>
    </message>
    <message>
        <source>Text fonts</source>
        <translation>Polices de texte</translation>
    </message>
    <message>
        <source>Guitar amplifiers and effects</source>
        <translation>Amplis et effets de guitare</translation>
    </message>
    <message>
        <source>Recorded instrument samples</source>
        <translation>Échantillons d&apos;instruments enregistrés</translation>
    </message>
    <message>
        <source>Application framework</source>
        <translation>Cadre applicatif</translation>
    </message>
    <message>
        <source>Partners</source>
        <translation>Partenaires</translation>
    </message>
    <message>
        <source>Plenora Player plays scores with the sounds and effects of these partners.</source>
        <translation>Plenora Player joue les partitions avec les sons et les effets de ces partenaires.</translation>
    </message>
    <message>
        <source>Copyright (C) Velmora Music. All rights reserved. Qt is a trademark of The Qt Company Ltd.</source>
        <translation>Copyright (C) Velmora Music. Tous droits réservés. Qt est une marque de The Qt Company Ltd.</translation>
    </message>
    <message>
        <source>The Plenora Player team</source>
        <translation>L&apos;équipe de Plenora Player</translation>
    </message>
    <message>
        <source>Velmora Music engraving group</source>
        <translation>Groupe de gravure de Velmora Music</translation>
    </message>
    <message>
        <source>Velmora Music audio group</source>
        <translation>Groupe audio de Velmora Music</translation>
    </message>
    <message>
        <source>Emmentaler (LilyPond), SIL Open Font License</source>
        <translation>Emmentaler (LilyPond), licence SIL Open Font License</translation>
    </message>
    <message>
        <source>TimGM6mb General MIDI SoundFont, GNU GPL 2</source>
        <translation>SoundFont General MIDI TimGM6mb, licence GNU GPL 2</translation>
    </message>
    <message>
        <source>Liberation fonts, SIL Open Font License</source>
        <translation>Polices Liberation, licence SIL Open Font License</translation>
    </message>
    <message>
        <source>by Velmora Music</source>
        <translation>par Velmora Music</translation>
    </message>
</context>
<context>
    <name>AudioConfigurationDialog</name>
    <message>
        <source>Audio Settings...</source>
        <translation>Réglages audio...</translation>
    </message>
    <message>
        <source>SoundCard</source>
        <translation>Carte son</translation>
    </message>
</context>
<context>
    <name>AudioOutputDeviceWidget</name>
    <message>
        <source>Device List</source>
        <translation>Liste des périphériques</translation>
    </message>
    <message>
        <source>Refresh Device List</source>
        <translation>Actualiser la liste des périphériques</translation>
    </message>
    <message>
        <source>no Audio Output Device found</source>
        <translation>Aucun périphérique de sortie audio trouvé</translation>
    </message>
</context>
<context>
    <name>BarsBag</name>
    <message>
        <source>Keep the current bar viewable when playing</source>
        <translation>Garder la mesure en cours visible pendant la lecture</translation>
    </message>
</context>
<context>
    <name>ConfigDialog</name>
    <message>
        <source>Stylesheet</source>
        <translation>Feuille de style</translation>
    </message>
</context>
<context>
    <name>CrashLogUploaderHandler</name>
    <message>
        <source>Korvalin crashed.</source>
        <translation>Korvalin s&apos;est arrêté de façon inattendue.</translation>
    </message>
    <message>
        <source>You have found a bug.</source>
        <translation>Vous avez trouvé un bogue.</translation>
    </message>
    <message>
        <source>You want to submit an idea.</source>
        <translation>Vous souhaitez proposer une idée.</translation>
    </message>
    <message>
        <source>Select file</source>
        <translation>Choisir un fichier</translation>
    </message>
    <message>
        <source>The file %1 is not a regular file and cannot be sent.</source>
        <translation>Le fichier %1 n&apos;est pas un fichier ordinaire et ne peut pas être envoyé.</translation>
    </message>
    <message>
        <source>The file %1 is larger than %2 MB and cannot be sent.</source>
        <translation>Le fichier %1 dépasse %2&#xa0;Mo et ne peut pas être envoyé.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Please fill subject field.</source>
        <translation>Veuillez remplir le champ Objet.</translation>
    </message>
    <message>
        <source>Please fill message field.</source>
        <translation>Veuillez remplir le champ Message.</translation>
    </message>
    <message>
        <source>Network problem</source>
        <translation>Problème de réseau</translation>
    </message>
    <message>
        <source>Network problem.
Please try again later</source>
        <translation>Problème de réseau.
Veuillez réessayer plus tard</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Your report has been successfully uploaded.</source>
        <translation>Votre rapport a bien été envoyé.</translation>
    </message>
</context>
<context>
    <name>CrashUploaderDialog</name>
    <message>
        <source>Crash uploader</source>
        <translation>Envoi de rapport</translation>
    </message>
    <message>
        <source>Please describe precisely the context (last actions) in which the crash occurred, and if possible in what way it can be reproduced.
Please attach the file you were working on when the crash occurred.</source>
        <translation>Décrivez précisément le contexte (dernières actions) dans lequel le plantage s&apos;est produit et, si possible, comment le reproduire.
Joignez le fichier sur lequel vous travailliez au moment du plantage.</translation>
    </message>
    <message>
        <source>Context</source>
        <translation>Contexte</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Objet</translation>
    </message>
    <message>
        <source>Send log</source>
        <translation>Envoyer le journal</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
    <message>
        <source>Add file</source>
        <translation>Ajouter un fichier</translation>
    </message>
</context>
<context>
    <name>Document</name>
    <message>
        <source>Load Error</source>
        <translation>Erreur de chargement</translation>
    </message>
    <message>
        <source>Error loading KVX file !</source>
        <translation>Erreur lors du chargement du fichier KVX&#xa0;!</translation>
    </message>
    <message>
        <source>Load Warning</source>
        <translation>Avertissement au chargement</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Enregistrer le fichier</translation>
    </message>
    <message>
        <source>Korvalin File</source>
        <translation>Fichier Korvalin</translation>
    </message>
    <message>
        <source>There is no file to load.</source>
        <translation>Il n&apos;y a aucun fichier à charger.</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Erreur inconnue</translation>
    </message>
    <message>
        <source>The file is empty or is not a score in a format that can be opened.</source>
        <translation>Le fichier est vide ou n&apos;est pas une partition dans un format qui peut être ouvert.</translation>
    </message>
    <message>
        <source>The file is too large.</source>
        <translation>Le fichier est trop volumineux.</translation>
    </message>
    <message>
        <source>The file is damaged: its content cannot be read.</source>
        <translation>Le fichier est endommagé&#xa0;: son contenu ne peut pas être lu.</translation>
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation>%1 et %2 autres</translation>
    </message>
    <message>
        <source>Style values were brought into the range that can be drawn: %1</source>
        <translation>Des valeurs de style ont été ramenées dans les limites qui peuvent être dessinées&#xa0;: %1</translation>
    </message>
    <message>
        <source>Error loading MusicXML file !</source>
        <translation>Erreur lors du chargement du fichier MusicXML&#xa0;!</translation>
    </message>
    <message>
        <source>Error loading compressed MusicXML file !</source>
        <translation>Erreur lors du chargement du fichier MusicXML compressé&#xa0;!</translation>
    </message>
    <message>
        <source>Error loading file !</source>
        <translation>Erreur lors du chargement du fichier&#xa0;!</translation>
    </message>
    <message>
        <source>The file is too large to be a score: it holds more than 256 MB.</source>
        <translation>Le fichier est trop volumineux pour être une partition&#xa0;: il dépasse 256&#xa0;Mo.</translation>
    </message>
    <message>
        <source>Header and footer texts of the style were cut to their first %1 characters: %2</source>
        <translation>Les textes d&apos;en-tête et de pied de page du style ont été coupés à leurs %1 premiers caractères&#xa0;: %2</translation>
    </message>
</context>
<context>
    <name>DocumentView</name>
    <message>
        <source>Track cursor while playing</source>
        <translation>Suivre le curseur pendant la lecture</translation>
    </message>
    <message>
        <source>[New score]</source>
        <translation>[Nouvelle partition]</translation>
    </message>
    <message>
        <source>Printer error</source>
        <translation>Erreur d&apos;impression</translation>
    </message>
    <message>
        <source>No printer installed OR printer error OR device is busy OR file is read-only. If you want a PDF export, you can choose &quot;file, export, PDF&quot;.</source>
        <translation>Aucune imprimante installée, OU erreur d&apos;imprimante, OU périphérique occupé, OU fichier en lecture seule. Pour exporter en PDF, choisissez «&#xa0;Fichier, Exporter, PDF&#xa0;».</translation>
    </message>
</context>
<context>
    <name>GotoDialog</name>
    <message>
        <source>Go to Bar/Section</source>
        <translation>Aller à la mesure / à la section</translation>
    </message>
    <message>
        <source>Go to Bar:</source>
        <translation>Aller à la mesure&#xa0;:</translation>
    </message>
    <message>
        <source>Go to Section:</source>
        <translation>Aller à la section&#xa0;:</translation>
    </message>
</context>
<context>
    <name>KeyboardController</name>
    <message>
        <source>Instrument Panel</source>
        <translation>Panneau d&apos;instrument</translation>
    </message>
    <message>
        <source>Scales</source>
        <translation>Gammes</translation>
    </message>
    <message>
        <source>Show [Beat]</source>
        <translation>Afficher [temps]</translation>
    </message>
    <message>
        <source>Show [Beat + Bar]</source>
        <translation>Afficher [temps + mesure]</translation>
    </message>
    <message>
        <source>Show [Beat + Next Beat]</source>
        <translation>Afficher [temps + temps suivant]</translation>
    </message>
    <message>
        <source>Show [Beat + Scale]</source>
        <translation>Afficher [temps + gamme]</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Guitar</source>
        <translation>Guitare</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Clavier</translation>
    </message>
</context>
<context>
    <name>KorvalinMainFrame</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Tab 1</source>
        <translation>Onglet 1</translation>
    </message>
    <message>
        <source>Tab 2</source>
        <translation>Onglet 2</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>Page</translation>
    </message>
</context>
<context>
    <name>KorvalinWindow</name>
    <message>
        <source>About Plenora Player</source>
        <translation>À propos de Plenora Player</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Close File</source>
        <translation>Fermer le fichier</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Quit Korvalin 6.0</source>
        <translation>Quitter Korvalin 6.0</translation>
    </message>
    <message>
        <source>Page (1 by column)</source>
        <translation>Page (1 par colonne)</translation>
    </message>
    <message>
        <source>Parchment</source>
        <translation>Parchemin</translation>
    </message>
    <message>
        <source>Vertical Screen</source>
        <translation>Défilement vertical</translation>
    </message>
    <message>
        <source>Horizontal Screen</source>
        <translation>Défilement horizontal</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Lecture</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêt</translation>
    </message>
    <message>
        <source>Rewind</source>
        <translation>Retour rapide</translation>
    </message>
    <message>
        <source>Next Tab</source>
        <translation>Onglet suivant</translation>
    </message>
    <message>
        <source>Previous Tab</source>
        <translation>Onglet précédent</translation>
    </message>
    <message>
        <source>Play in loops / Speed Trainer...</source>
        <translation>Lecture en boucle / entraînement au tempo...</translation>
    </message>
    <message>
        <source>Chords...</source>
        <translation>Accords...</translation>
    </message>
    <message>
        <source>WYN [Wynthral Sound Engine]</source>
        <translation>WYN [moteur sonore Wynthral]</translation>
    </message>
    <message>
        <source>Smooth Scrolling</source>
        <translation>Défilement fluide</translation>
    </message>
    <message>
        <source>Audio Settings...</source>
        <translation>Réglages audio...</translation>
    </message>
    <message>
        <source>Score Information...</source>
        <translation>Informations sur la partition...</translation>
    </message>
    <message>
        <source>Open Score Information Dialog</source>
        <translation>Ouvrir les informations sur la partition</translation>
    </message>
    <message>
        <source>Track Properties...</source>
        <translation>Propriétés de la piste...</translation>
    </message>
    <message>
        <source>Open Track Properties Dialog</source>
        <translation>Ouvrir les propriétés de la piste</translation>
    </message>
    <message>
        <source>First</source>
        <translation>Première</translation>
    </message>
    <message>
        <source>Go to First Track</source>
        <translation>Aller à la première piste</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Précédente</translation>
    </message>
    <message>
        <source>Go to Previous Track</source>
        <translation>Aller à la piste précédente</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivante</translation>
    </message>
    <message>
        <source>Go to Next Track</source>
        <translation>Aller à la piste suivante</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>Dernière</translation>
    </message>
    <message>
        <source>Go to Last Track</source>
        <translation>Aller à la dernière piste</translation>
    </message>
    <message>
        <source>Page (2 by column)</source>
        <translation>Page (2 par colonne)</translation>
    </message>
    <message>
        <source>Enable Browser</source>
        <translation>Activer le navigateur</translation>
    </message>
    <message>
        <source>Fast Forward</source>
        <translation>Avance rapide</translation>
    </message>
    <message>
        <source>First Bar</source>
        <translation>Première mesure</translation>
    </message>
    <message>
        <source>Last Bar</source>
        <translation>Dernière mesure</translation>
    </message>
    <message>
        <source>Metronome</source>
        <translation>Métronome</translation>
    </message>
    <message>
        <source>Count Down</source>
        <translation>Décompte</translation>
    </message>
    <message>
        <source>Print...</source>
        <translation>Imprimer...</translation>
    </message>
    <message>
        <source>Print Preview...</source>
        <translation>Aperçu avant impression...</translation>
    </message>
    <message>
        <source>(Page Setup...)</source>
        <translation>(Mise en page...)</translation>
    </message>
    <message>
        <source>Scales...</source>
        <translation>Gammes...</translation>
    </message>
    <message>
        <source>Scales</source>
        <translation>Gammes</translation>
    </message>
    <message>
        <source>Instrument Panel</source>
        <translation>Panneau d&apos;instrument</translation>
    </message>
    <message>
        <source>MIDI Input Active</source>
        <translation>Entrée MIDI active</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Préférences...</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Plein écran</translation>
    </message>
    <message>
        <source>Reduce TracksView</source>
        <translation>Réduire la vue des pistes</translation>
    </message>
    <message>
        <source>Concert Tone</source>
        <translation>Ton réel</translation>
    </message>
    <message>
        <source>Multitrack</source>
        <translation>Multipiste</translation>
    </message>
    <message>
        <source>WYNLoadInStatusBar</source>
        <translation>Charge WYN dans la barre d&apos;état</translation>
    </message>
    <message>
        <source>Show/hide WYNLoad in status bar</source>
        <translation>Afficher ou masquer la charge de WYN dans la barre d&apos;état</translation>
    </message>
    <message>
        <source>Stylesheet...</source>
        <translation>Feuille de style...</translation>
    </message>
    <message>
        <source>Go to...</source>
        <translation>Aller à...</translation>
    </message>
    <message>
        <source>Tool Bar</source>
        <translation>Barre d&apos;outils</translation>
    </message>
    <message>
        <source>Track Instrument</source>
        <translation>Instrument de la piste</translation>
    </message>
    <message>
        <source>Previous Section</source>
        <translation>Section précédente</translation>
    </message>
    <message>
        <source>Next Section</source>
        <translation>Section suivante</translation>
    </message>
    <message>
        <source>Play from the beginning</source>
        <translation>Lire depuis le début</translation>
    </message>
    <message>
        <source>Launch Updater</source>
        <translation>Lancer la mise à jour</translation>
    </message>
    <message>
        <source>Quits Korvalin and starts the automatic updater.</source>
        <translation>Quitte Korvalin et lance la mise à jour automatique.</translation>
    </message>
    <message>
        <source>Report a bug</source>
        <translation>Signaler un bogue</translation>
    </message>
    <message>
        <source>Send feedback</source>
        <translation>Envoyer un commentaire</translation>
    </message>
    <message>
        <source>Design Mode</source>
        <translation>Mode conception</translation>
    </message>
    <message>
        <source>Activates the Design Mode</source>
        <translation>Active le mode conception</translation>
    </message>
    <message>
        <source>Aide...</source>
        <translation>Aide...</translation>
    </message>
    <message>
        <source>Playback while editing</source>
        <translation>Lecture pendant l&apos;édition</translation>
    </message>
    <message>
        <source>Associate to Plenora weblinks</source>
        <translation>Associer aux liens web Plenora</translation>
    </message>
    <message>
        <source>Insert a Beat</source>
        <translation>Insérer un temps</translation>
    </message>
    <message>
        <source>Delete the Beats</source>
        <translation>Supprimer les temps</translation>
    </message>
    <message>
        <source>Rest</source>
        <translation>Silence</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>Edit Voice 1</source>
        <translation>Éditer la voix 1</translation>
    </message>
    <message>
        <source>Edit Voice 2</source>
        <translation>Éditer la voix 2</translation>
    </message>
    <message>
        <source>Multi Voice Edition</source>
        <translation>Édition multivoix</translation>
    </message>
    <message>
        <source>Natural</source>
        <translation>Bécarre</translation>
    </message>
    <message>
        <source>Edit Voice 3</source>
        <translation>Éditer la voix 3</translation>
    </message>
    <message>
        <source>Free Time</source>
        <translation>Mesure libre</translation>
    </message>
    <message>
        <source>Repeat One Bar</source>
        <translation>Répéter une mesure</translation>
    </message>
    <message>
        <source>Repeat Two Bar</source>
        <translation>Répéter deux mesures</translation>
    </message>
    <message>
        <source>Automatic Beams</source>
        <translation>Ligatures automatiques</translation>
    </message>
    <message>
        <source>Force Beams</source>
        <translation>Forcer les ligatures</translation>
    </message>
    <message>
        <source>Break Beams</source>
        <translation>Couper les ligatures</translation>
    </message>
    <message>
        <source>Left Hand Vibrato (Slight)</source>
        <translation>Vibrato main gauche (léger)</translation>
    </message>
    <message>
        <source>Left Hand Vibrato (Wide)</source>
        <translation>Vibrato main gauche (large)</translation>
    </message>
    <message>
        <source>Vibrato w/ trem. bar (Slight)</source>
        <translation>Vibrato au vibrato-bar (léger)</translation>
    </message>
    <message>
        <source>Vibrato w/ trem. bar (Wide)</source>
        <translation>Vibrato au vibrato-bar (large)</translation>
    </message>
    <message>
        <source>Add...</source>
        <translation>Ajouter...</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation>Monter</translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation>Descendre</translation>
    </message>
    <message>
        <source>Copy Beats at the End</source>
        <translation>Copier les temps à la fin</translation>
    </message>
    <message>
        <source>Tie Beat</source>
        <translation>Lier le temps</translation>
    </message>
    <message>
        <source>Transpose...</source>
        <translation>Transposer...</translation>
    </message>
    <message>
        <source>Automatic Finger Positioning...</source>
        <translation>Doigté automatique...</translation>
    </message>
    <message>
        <source>Check Bar Duration</source>
        <translation>Vérifier la durée des mesures</translation>
    </message>
    <message>
        <source>Bar Arranger</source>
        <translation>Arrangeur de mesures</translation>
    </message>
    <message>
        <source>Complete/Reduce Bars with Rests</source>
        <translation>Compléter ou réduire les mesures avec des silences</translation>
    </message>
    <message>
        <source>WYNInfo</source>
        <translation>Infos WYN</translation>
    </message>
    <message>
        <source>Palm Mute Beat</source>
        <translation>Étouffer le temps (palm mute)</translation>
    </message>
    <message>
        <source>Before the Beat</source>
        <translation>Avant le temps</translation>
    </message>
    <message>
        <source>On the Beat</source>
        <translation>Sur le temps</translation>
    </message>
    <message>
        <source>Fermata</source>
        <translation>Point d&apos;orgue</translation>
    </message>
    <message>
        <source>Arpeggio Down</source>
        <translation>Arpège descendant</translation>
    </message>
    <message>
        <source>Turn</source>
        <translation>Gruppetto</translation>
    </message>
    <message>
        <source>Inverted Turn</source>
        <translation>Gruppetto inversé</translation>
    </message>
    <message>
        <source>Upper Mordent</source>
        <translation>Mordant supérieur</translation>
    </message>
    <message>
        <source>Lower Mordent</source>
        <translation>Mordant inférieur</translation>
    </message>
    <message>
        <source>Barre...</source>
        <translation>Barré...</translation>
    </message>
    <message>
        <source>Multi Rest</source>
        <translation>Pause multiple</translation>
    </message>
    <message>
        <source>Slash</source>
        <translation>Slash</translation>
    </message>
    <message>
        <source>Timer</source>
        <translation>Minuteur</translation>
    </message>
    <message>
        <source>Anacrusis (Pickup Bar)</source>
        <translation>Anacrouse (levée)</translation>
    </message>
    <message>
        <source>Arpeggio Up</source>
        <translation>Arpège montant</translation>
    </message>
    <message>
        <source>-n:m-</source>
        <translation>-n:m-</translation>
    </message>
    <message>
        <source>Staccatissimo</source>
        <translation>Staccatissimo</translation>
    </message>
    <message>
        <source>Tenuto</source>
        <translation>Tenuto</translation>
    </message>
    <message>
        <source>Directions...</source>
        <translation>Indications de structure...</translation>
    </message>
    <message>
        <source>Fade Out</source>
        <translation>Fondu sortant</translation>
    </message>
    <message>
        <source>Volume Swell</source>
        <translation>Attaque progressive</translation>
    </message>
    <message>
        <source>Clef...</source>
        <translation>Clé...</translation>
    </message>
    <message>
        <source>Move/Swap Voice...</source>
        <translation>Déplacer / échanger la voix...</translation>
    </message>
    <message>
        <source>Edit Voice 4</source>
        <translation>Éditer la voix 4</translation>
    </message>
    <message>
        <source>Left Hand Tapping</source>
        <translation>Tapping main gauche</translation>
    </message>
    <message>
        <source>Glissando</source>
        <translation>Glissando</translation>
    </message>
    <message>
        <source>Portamento</source>
        <translation>Portamento</translation>
    </message>
    <message>
        <source>Rasgueado</source>
        <translation>Rasgueado</translation>
    </message>
    <message>
        <source>Legato</source>
        <translation>Legato</translation>
    </message>
    <message>
        <source>Sharp</source>
        <translation>Dièse</translation>
    </message>
    <message>
        <source>Double sharp</source>
        <translation>Double dièse</translation>
    </message>
    <message>
        <source>Flat</source>
        <translation>Bémol</translation>
    </message>
    <message>
        <source>Double flat</source>
        <translation>Double bémol</translation>
    </message>
    <message>
        <source>-2-</source>
        <translation>-2-</translation>
    </message>
    <message>
        <source>-4-</source>
        <translation>-4-</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>Break Secondary Beams</source>
        <translation>Couper les ligatures secondaires</translation>
    </message>
    <message>
        <source>Force Tuplet Bracket</source>
        <translation>Forcer le crochet de n&apos;olet</translation>
    </message>
    <message>
        <source>Save As Template...</source>
        <translation>Enregistrer comme modèle...</translation>
    </message>
    <message>
        <source>Crescendo</source>
        <translation>Crescendo</translation>
    </message>
    <message>
        <source>Decrescendo</source>
        <translation>Decrescendo</translation>
    </message>
    <message>
        <source>Swell</source>
        <translation>Soufflet</translation>
    </message>
    <message>
        <source>Let Ring Throughout</source>
        <translation>Laisser vibrer partout</translation>
    </message>
    <message>
        <source>Let Ring Options...</source>
        <translation>Options Laisser vibrer...</translation>
    </message>
    <message>
        <source>Palm Mute Options...</source>
        <translation>Options palm mute...</translation>
    </message>
    <message>
        <source>Left Hand Fingering</source>
        <translation>Doigté main gauche</translation>
    </message>
    <message>
        <source>Right Hand Fingering</source>
        <translation>Doigté main droite</translation>
    </message>
    <message>
        <source>Lyrics</source>
        <translation>Paroles</translation>
    </message>
    <message>
        <source>Hide Let ring</source>
        <translation>Masquer Laisser vibrer</translation>
    </message>
    <message>
        <source>Edit Automations...</source>
        <translation>Éditer les automations...</translation>
    </message>
    <message>
        <source>Auto Accentuation</source>
        <translation>Accentuation automatique</translation>
    </message>
    <message>
        <source>Auto Brush</source>
        <translation>Brossé automatique</translation>
    </message>
    <message>
        <source>Playing Style</source>
        <translation>Style de jeu</translation>
    </message>
    <message>
        <source>Variation 1</source>
        <translation>Variante 1</translation>
    </message>
    <message>
        <source>Variation 2</source>
        <translation>Variante 2</translation>
    </message>
    <message>
        <source>Variation 3</source>
        <translation>Variante 3</translation>
    </message>
    <message>
        <source>Variation 4</source>
        <translation>Variante 4</translation>
    </message>
    <message>
        <source>Insert Master Volume Automation...</source>
        <translation>Insérer une automation du volume général...</translation>
    </message>
    <message>
        <source>Insert Master Pan Automation...</source>
        <translation>Insérer une automation du panoramique général...</translation>
    </message>
    <message>
        <source>System layout...</source>
        <translation>Disposition des systèmes...</translation>
    </message>
    <message>
        <source>Fine Tuning</source>
        <translation>Accord fin</translation>
    </message>
    <message>
        <source>Soundbanks changes...</source>
        <translation>Changements de banques de sons...</translation>
    </message>
    <message>
        <source>Plenora</source>
        <translation>Plenora</translation>
    </message>
    <message>
        <source>Korvalin 6.0</source>
        <translation>Korvalin 6.0</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>Please restart Korvalin to use this translation.</source>
        <translation>Veuillez redémarrer Korvalin pour utiliser cette traduction.</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Fenêtre</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Son</translation>
    </message>
    <message>
        <source>[BUG / FEEDBACK]</source>
        <translation>[BOGUE / COMMENTAIRE]</translation>
    </message>
    <message>
        <source>Section</source>
        <translation>Section</translation>
    </message>
    <message>
        <source>Saving is not available in this version of Plenora Player. Choose Discard to close the document.</source>
        <translation>L&apos;enregistrement n&apos;est pas disponible dans cette version de Plenora Player. Fermez le document sans enregistrer.</translation>
    </message>
    <message>
        <source>Document &quot;%1&quot; has been modified.
Do you want to save modifications?</source>
        <translation>Le document «&#xa0;%1&#xa0;» a été modifié.
Voulez-vous enregistrer les modifications&#xa0;?</translation>
    </message>
    <message>
        <source>Notification</source>
        <translation>Notification</translation>
    </message>
    <message>
        <source>It seems you have dropped some soundbank file (.kvbank) with score files. Please, install bank files separately.</source>
        <translation>Vous semblez avoir déposé des banques de sons (.kvbank) avec des partitions. Veuillez installer les banques de sons séparément.</translation>
    </message>
    <message>
        <source>Document &quot;%1&quot; has been modified.
Do you want to save changes?</source>
        <translation>Le document «&#xa0;%1&#xa0;» a été modifié.
Voulez-vous enregistrer les modifications&#xa0;?</translation>
    </message>
    <message>
        <source>Licence Agreement...</source>
        <translation>Contrat de licence...</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a web address.</source>
        <translation>«&#xa0;%1&#xa0;» n&apos;est pas une adresse web.</translation>
    </message>
    <message>
        <source>The web browser could not be started to show %1.</source>
        <translation>Le navigateur web n&apos;a pas pu être lancé pour afficher %1.</translation>
    </message>
    <message>
        <source>Unable to open help</source>
        <translation>Impossible d&apos;ouvrir l&apos;aide</translation>
    </message>
    <message>
        <source>Select font file</source>
        <translation>Choisir un fichier de police</translation>
    </message>
    <message>
        <source>SVG file (*.svg)</source>
        <translation>Fichier SVG (*.svg)</translation>
    </message>
    <message>
        <source>Open...</source>
        <translation>Ouvrir...</translation>
    </message>
    <message>
        <source>Open a score or install a sound bank</source>
        <translation>Ouvrir une partition ou installer une banque de sons</translation>
    </message>
    <message>
        <source>Open document</source>
        <translation>Ouvrir un document</translation>
    </message>
    <message>
        <source>The dropped folder is empty.</source>
        <translation>Le dossier déposé est vide.</translation>
    </message>
    <message>
        <source>The dropped folders are empty.</source>
        <translation>Les dossiers déposés sont vides.</translation>
    </message>
</context>
<context>
    <name>LaunchUpdaterFeature</name>
    <message>
        <source>Korvalin Updater</source>
        <translation>Mise à jour de Korvalin</translation>
    </message>
    <message>
        <source>Updates are available. Please update Plenora Player through your system&apos;s package manager.</source>
        <translation>Des mises à jour sont disponibles. Veuillez mettre à jour Plenora Player avec le gestionnaire de paquets de votre système.</translation>
    </message>
    <message>
        <source>Korvalin Updater is already running !</source>
        <translation>La mise à jour de Korvalin est déjà en cours&#xa0;!</translation>
    </message>
    <message>
        <source>Plenora Player will close and start the updater:
%1

Do you want to continue?</source>
        <translation>Plenora Player va se fermer et lancer la mise à jour&#xa0;:
%1

Voulez-vous continuer&#xa0;?</translation>
    </message>
    <message>
        <source>Failed to start Korvalin Updater.

 You have to start %2 manually as an administrator. (error code: %1)</source>
        <translation>Impossible de lancer la mise à jour de Korvalin.

 Vous devez lancer %2 vous-même en tant qu&apos;administrateur. (code d&apos;erreur&#xa0;: %1)</translation>
    </message>
    <message>
        <source>Plenora Player is up to date.</source>
        <translation>Plenora Player est à jour.</translation>
    </message>
    <message>
        <source>The update service could not be asked for updates. Please check your connection and try again.</source>
        <translation>Le service de mise à jour n&apos;a pas pu être interrogé. Vérifiez votre connexion et réessayez.</translation>
    </message>
</context>
<context>
    <name>LibraryLoadingPage</name>
    <message>
        <source>Plenora Library</source>
        <translation>Bibliothèque Plenora</translation>
    </message>
    <message>
        <source>Loading, please wait…</source>
        <translation>Chargement, veuillez patienter…</translation>
    </message>
</context>
<context>
    <name>LibraryViewLoader</name>
    <message>
        <source>OpenGL is not available on this display.</source>
        <translation>OpenGL n&apos;est pas disponible sur cet écran.</translation>
    </message>
    <message>
        <source>The online library is not part of this program.</source>
        <translation>La bibliothèque en ligne ne fait pas partie de ce programme.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is missing.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» est manquant.</translation>
    </message>
    <message>
        <source>The library view&apos;s maker returned nothing.</source>
        <translation>Le créateur de la vue de la bibliothèque n&apos;a rien renvoyé.</translation>
    </message>
    <message>
        <source>The module &quot;%1&quot; has no entry point %2.</source>
        <translation>Le module «&#xa0;%1&#xa0;» n&apos;a pas de point d&apos;entrée %2.</translation>
    </message>
    <message>
        <source>The entry point %1 of the module &quot;%2&quot; returned nothing.</source>
        <translation>Le point d&apos;entrée %1 du module «&#xa0;%2&#xa0;» n&apos;a rien renvoyé.</translation>
    </message>
    <message>
        <source>The module &quot;%1&quot; is damaged: it is %2 bytes long where its headers describe %3 bytes.</source>
        <translation>Le module «&#xa0;%1&#xa0;» est endommagé&#xa0;: il fait %2 octets alors que ses en-têtes en décrivent %3.</translation>
    </message>
</context>
<context>
    <name>LicenceAgreementDialog</name>
    <message>
        <source>Licence Agreement</source>
        <translation>Contrat de licence</translation>
    </message>
    <message>
        <source>Agree</source>
        <translation>J&apos;accepte</translation>
    </message>
    <message>
        <source>Disagree</source>
        <translation>Je refuse</translation>
    </message>
</context>
<context>
    <name>LoadErrorReason</name>
    <message>
        <source>The file is not valid XML: %1 at byte %2</source>
        <translation>Le fichier n&apos;est pas un XML valide&#xa0;: %1 à l&apos;octet %2</translation>
    </message>
    <message>
        <source>The file is not a MusicXML score (no score-partwise or score-timewise element)</source>
        <translation>Le fichier n&apos;est pas une partition MusicXML (aucun élément score-partwise ou score-timewise)</translation>
    </message>
    <message>
        <source>The MusicXML file could not be read completely</source>
        <translation>Le fichier MusicXML n&apos;a pas pu être lu entièrement</translation>
    </message>
    <message>
        <source>The MusicXML file holds no part</source>
        <translation>Le fichier MusicXML ne contient aucune partie</translation>
    </message>
    <message>
        <source>The MusicXML file holds no measure</source>
        <translation>Le fichier MusicXML ne contient aucune mesure</translation>
    </message>
    <message>
        <source>The MusicXML file is larger than %1 MB</source>
        <translation>Le fichier MusicXML dépasse %1 Mo</translation>
    </message>
    <message>
        <source>The MusicXML score is larger than %1 MB</source>
        <translation>La partition MusicXML dépasse %1 Mo</translation>
    </message>
    <message>
        <source>The compressed MusicXML file cannot be opened: %1</source>
        <translation>Le fichier MusicXML compressé ne peut pas être ouvert&#xa0;: %1</translation>
    </message>
    <message>
        <source>The compressed MusicXML file has no entry &quot;%1&quot;</source>
        <translation>Le fichier MusicXML compressé n&apos;a pas d&apos;entrée «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>The compressed MusicXML file has an unreadable META-INF/container.xml</source>
        <translation>Le fichier MusicXML compressé a un META-INF/container.xml illisible</translation>
    </message>
    <message>
        <source>The compressed MusicXML file names no score in META-INF/container.xml</source>
        <translation>Le fichier MusicXML compressé ne nomme aucune partition dans META-INF/container.xml</translation>
    </message>
    <message>
        <source>The compressed MusicXML file has an oversized META-INF/container.xml</source>
        <translation>Le fichier MusicXML compressé a un META-INF/container.xml trop grand</translation>
    </message>
    <message>
        <source>The score file cannot be opened: %1</source>
        <translation>Le fichier de partition ne peut pas être ouvert&#xa0;: %1</translation>
    </message>
    <message>
        <source>The score entry is not valid XML: %1</source>
        <translation>L&apos;entrée de la partition n&apos;est pas un XML valide&#xa0;: %1</translation>
    </message>
    <message>
        <source>The score file holds no score</source>
        <translation>Le fichier ne contient aucune partition</translation>
    </message>
    <message>
        <source>The score file is too large</source>
        <translation>Le fichier de partition est trop grand</translation>
    </message>
    <message>
        <source>Can&apos;t access the bundle %1: %2</source>
        <translation>Impossible d&apos;accéder au conteneur %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>the archive is damaged: %1</source>
        <translation>l&apos;archive est endommagée&#xa0;: %1</translation>
    </message>
    <message>
        <source>the archive cannot be read: %1</source>
        <translation>l&apos;archive ne peut pas être lue&#xa0;: %1</translation>
    </message>
    <message>
        <source>the archive is missing</source>
        <translation>l&apos;archive est absente</translation>
    </message>
    <message>
        <source>not a native container (no &quot;BCF&quot; signature)</source>
        <translation>ce n&apos;est pas un conteneur natif (pas de signature «&#xa0;BCF&#xa0;»)</translation>
    </message>
    <message>
        <source>unsupported container version %1</source>
        <translation>version de conteneur non prise en charge&#xa0;: %1</translation>
    </message>
    <message>
        <source>the archive has more than %1 entries</source>
        <translation>l&apos;archive a plus de %1 entrées</translation>
    </message>
    <message>
        <source>the entries hold more than %1 bytes</source>
        <translation>les entrées dépassent %1 octets</translation>
    </message>
    <message>
        <source>the container is larger than %1 bytes</source>
        <translation>le conteneur dépasse %1 octets</translation>
    </message>
    <message>
        <source>entry &quot;%1&quot; is encrypted</source>
        <translation>l&apos;entrée «&#xa0;%1&#xa0;» est chiffrée</translation>
    </message>
    <message>
        <source>entry &quot;%1&quot; has an invalid name</source>
        <translation>l&apos;entrée «&#xa0;%1&#xa0;» a un nom invalide</translation>
    </message>
    <message>
        <source>entry &quot;%1&quot; appears twice</source>
        <translation>l&apos;entrée «&#xa0;%1&#xa0;» apparaît deux fois</translation>
    </message>
    <message>
        <source>entry &quot;%1&quot; is shorter than announced</source>
        <translation>l&apos;entrée «&#xa0;%1&#xa0;» est plus courte qu&apos;annoncé</translation>
    </message>
    <message>
        <source>entry &quot;%1&quot; is longer than announced</source>
        <translation>l&apos;entrée «&#xa0;%1&#xa0;» est plus longue qu&apos;annoncé</translation>
    </message>
    <message>
        <source>entry %1 cannot be read</source>
        <translation>l&apos;entrée %1 ne peut pas être lue</translation>
    </message>
    <message>
        <source>entry &quot;%1&quot;: %2</source>
        <translation>entrée «&#xa0;%1&#xa0;»&#xa0;: %2</translation>
    </message>
    <message>
        <source>Could not allocate memory</source>
        <translation>Mémoire insuffisante</translation>
    </message>
    <message>
        <source>Internal error occurred</source>
        <translation>Erreur interne</translation>
    </message>
    <message>
        <source>Could not determine tag type</source>
        <translation>Type de balise indéterminé</translation>
    </message>
    <message>
        <source>Error parsing document declaration/processing instruction</source>
        <translation>Erreur dans la déclaration du document ou une instruction de traitement</translation>
    </message>
    <message>
        <source>Error parsing comment</source>
        <translation>Erreur dans un commentaire</translation>
    </message>
    <message>
        <source>Error parsing CDATA section</source>
        <translation>Erreur dans une section CDATA</translation>
    </message>
    <message>
        <source>Error parsing document type declaration</source>
        <translation>Erreur dans la déclaration de type de document</translation>
    </message>
    <message>
        <source>Error parsing PCDATA section</source>
        <translation>Erreur dans une section PCDATA</translation>
    </message>
    <message>
        <source>Error parsing start element tag</source>
        <translation>Erreur dans une balise ouvrante</translation>
    </message>
    <message>
        <source>Error parsing element attribute</source>
        <translation>Erreur dans un attribut d&apos;élément</translation>
    </message>
    <message>
        <source>Error parsing end element tag</source>
        <translation>Erreur dans une balise fermante</translation>
    </message>
    <message>
        <source>Start-end tags mismatch</source>
        <translation>Balises ouvrante et fermante différentes</translation>
    </message>
    <message>
        <source>No document element found</source>
        <translation>Aucun élément racine trouvé</translation>
    </message>
    <message>
        <source>Not a zip archive</source>
        <translation>Ce n&apos;est pas une archive zip</translation>
    </message>
    <message>
        <source>Zip archive inconsistent</source>
        <translation>Archive zip incohérente</translation>
    </message>
    <message>
        <source>Premature end of file</source>
        <translation>Fin de fichier prématurée</translation>
    </message>
    <message>
        <source>CRC error</source>
        <translation>Erreur de somme de contrôle (CRC)</translation>
    </message>
    <message>
        <source>Compressed data invalid</source>
        <translation>Données compressées invalides</translation>
    </message>
    <message>
        <source>Compression method not supported</source>
        <translation>Méthode de compression non prise en charge</translation>
    </message>
    <message>
        <source>Encryption method not supported</source>
        <translation>Méthode de chiffrement non prise en charge</translation>
    </message>
    <message>
        <source>Multi-disk zip archives not supported</source>
        <translation>Archives zip sur plusieurs disques non prises en charge</translation>
    </message>
    <message>
        <source>Malloc failure</source>
        <translation>Mémoire insuffisante</translation>
    </message>
    <message>
        <source>Read error: %1</source>
        <translation>Erreur de lecture&#xa0;: %1</translation>
    </message>
    <message>
        <source>Seek error: %1</source>
        <translation>Erreur de positionnement&#xa0;: %1</translation>
    </message>
    <message>
        <source>Zlib error: %1</source>
        <translation>Erreur de décompression (zlib)&#xa0;: %1</translation>
    </message>
    <message>
        <source>The MusicXML file</source>
        <translation>Le fichier MusicXML</translation>
    </message>
    <message>
        <source>The score file</source>
        <translation>Le fichier de partition</translation>
    </message>
    <message>
        <source>%1 text was cut: a name, section letter, header or footer keeps its first %2 characters, any other text its first %3</source>
        <translation>%1 texte a été coupé&#xa0;: un nom, une lettre de section, un en-tête ou un pied de page garde ses %2 premiers caractères, tout autre texte ses %3 premiers</translation>
    </message>
    <message>
        <source>%1 texts were cut: a name, section letter, header or footer keeps its first %2 characters, any other text its first %3</source>
        <translation>%1 textes ont été coupés&#xa0;: un nom, une lettre de section, un en-tête ou un pied de page garde ses %2 premiers caractères, tout autre texte ses %3 premiers</translation>
    </message>
    <message>
        <source>%1 of %2 notes were left out: %3</source>
        <translation>%1 notes sur %2 ont été omises&#xa0;: %3</translation>
    </message>
    <message>
        <source>%1 found no free voice (4 voices a staff, at most %2 beats a voice in a bar)</source>
        <translation>%1 sans voix libre (4 voix par portée, au plus %2 temps par voix dans une mesure)</translation>
    </message>
    <message>
        <source>%1 repeated a pitch of their chord</source>
        <translation>%1 répétant une hauteur de leur accord</translation>
    </message>
    <message>
        <source>%1 found no free string within the frets</source>
        <translation>%1 sans corde libre dans les frettes</translation>
    </message>
    <message>
        <source>%1 had no readable pitch</source>
        <translation>%1 sans hauteur lisible</translation>
    </message>
    <message>
        <source>The page size was brought into the range that can be drawn (%1 to %2 mm a side)</source>
        <translation>La taille de la page a été ramenée dans les limites qui peuvent être dessinées (%1 à %2 mm de côté)</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <translation>%1&#xa0;; %2</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>Cannot create a track for part &quot;%1&quot;</source>
        <translation>Impossible de créer une piste pour la partie &quot;%1&quot;</translation>
    </message>
    <message>
        <source>The score file names an unknown instrument &quot;%1&quot;</source>
        <translation>Le fichier de partition nomme un instrument inconnu &quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1 is too large to show: it holds more than %2 beats (each bar of a staff counts as three beats, every note of a chord after its first as one, every tempo mark as one, every %3 bytes of text as one, every chord name as %4 and every chord diagram as %5, and a stringed track&apos;s beats and bars count twice for its tablature)</source>
        <translation>%1 est trop grand pour être affiché&#xa0;: il compte plus de %2 temps (chaque mesure d&apos;une portée compte pour trois temps, chaque note d&apos;un accord après la première pour un, chaque indication de tempo pour un, chaque tranche de %3 octets de texte pour un, chaque nom d&apos;accord pour %4 et chaque diagramme d&apos;accord pour %5, et les temps et les mesures d&apos;une piste à cordes comptent double pour sa tablature)</translation>
    </message>
    <message>
        <source>%1 is too large to read: it holds more than %2 XML elements</source>
        <translation>%1 est trop grand pour être lu&#xa0;: il compte plus de %2 éléments XML</translation>
    </message>
    <message>
        <source>%1 bend or whammy bar amount was brought within two octaves either way</source>
        <translation>%1 valeur de tiré ou de vibrato à la barre a été ramenée à deux octaves au plus dans chaque sens</translation>
    </message>
    <message>
        <source>%1 bend or whammy bar amounts were brought within two octaves either way</source>
        <translation>%1 valeurs de tiré ou de vibrato à la barre ont été ramenées à deux octaves au plus dans chaque sens</translation>
    </message>
    <message>
        <source>%1 tempo was brought into the range that can be played (%2 to %3 beats a minute)</source>
        <translation>%1 tempo a été ramené dans les limites qui peuvent être jouées (%2 à %3 temps par minute)</translation>
    </message>
    <message>
        <source>%1 tempos were brought into the range that can be played (%2 to %3 beats a minute)</source>
        <translation>%1 tempos ont été ramenés dans les limites qui peuvent être jouées (%2 à %3 temps par minute)</translation>
    </message>
</context>
<context>
    <name>LoopDialog</name>
    <message>
        <source>Repeat</source>
        <translation>Répéter</translation>
    </message>
    <message>
        <source>Simple loop</source>
        <translation>Boucle simple</translation>
    </message>
    <message>
        <source>Repeat the countdown</source>
        <translation>Répéter le décompte</translation>
    </message>
    <message>
        <source>Speed trainer</source>
        <translation>Entraînement au tempo</translation>
    </message>
    <message>
        <source>Start speed rate</source>
        <translation>Vitesse de départ</translation>
    </message>
    <message>
        <source>End speed coefficient</source>
        <translation>Vitesse finale</translation>
    </message>
    <message>
        <source>Speed step</source>
        <translation>Palier de vitesse</translation>
    </message>
    <message>
        <source>Laps number for each speed step</source>
        <translation>Nombre de passages par palier</translation>
    </message>
    <message>
        <source>From</source>
        <translation>De</translation>
    </message>
    <message>
        <source>to</source>
        <translation>à</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>Palier</translation>
    </message>
    <message>
        <source>The selected bars are played in a loop.</source>
        <translation>Les mesures sélectionnées sont jouées en boucle.</translation>
    </message>
    <message>
        <source>A loop needs a selected range of bars: without one the score plays once. Select bars (click the first one and Shift + click the last, or drag with the mouse), then play.</source>
        <translation>Une boucle demande une plage de mesures sélectionnée&#xa0;: sans elle, la partition est jouée une fois. Sélectionnez des mesures (cliquez sur la première puis Maj + clic sur la dernière, ou glissez avec la souris), puis lancez la lecture.</translation>
    </message>
</context>
<context>
    <name>MasterTrack</name>
    <message>
        <source>global detune</source>
        <translation>désaccord global</translation>
    </message>
    <message>
        <source>Master</source>
        <translation>Général</translation>
    </message>
</context>
<context>
    <name>MidiPortSelectors</name>
    <message>
        <source>Test</source>
        <translation>Tester</translation>
    </message>
    <message>
        <source>&lt;none&gt;</source>
        <translation>&lt;aucun&gt;</translation>
    </message>
</context>
<context>
    <name>NoteNameAtCursor</name>
    <message>
        <source>Normal</source>
        <translation>Normale</translation>
    </message>
    <message>
        <source>C</source>
        <translation>Do</translation>
    </message>
    <message>
        <source>D</source>
        <translation>Ré</translation>
    </message>
    <message>
        <source>E</source>
        <translation>Mi</translation>
    </message>
    <message>
        <source>F</source>
        <translation>Fa</translation>
    </message>
    <message>
        <source>G</source>
        <translation>Sol</translation>
    </message>
    <message>
        <source>A</source>
        <translation>La</translation>
    </message>
    <message>
        <source>B</source>
        <translation>Si</translation>
    </message>
</context>
<context>
    <name>OpenFileFeature</name>
    <message>
        <source>Loading %1</source>
        <translation>Chargement de %1</translation>
    </message>
    <message>
        <source>All supported files</source>
        <translation>Tous les fichiers pris en charge</translation>
    </message>
    <message>
        <source>Sound Bank files</source>
        <translation>Banques de sons</translation>
    </message>
    <message>
        <source>Open document</source>
        <translation>Ouvrir un document</translation>
    </message>
    <message>
        <source>The maximum number of opened documents is reached</source>
        <translation>Le nombre maximal de documents ouverts est atteint</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Ouvrir un fichier</translation>
    </message>
    <message>
        <source>None of the dropped files is a score that Plenora Player can open.</source>
        <translation>Aucun des fichiers déposés n&apos;est une partition que Plenora Player sait ouvrir.</translation>
    </message>
    <message>
        <source>Korvalin Bank Installer</source>
        <translation>Installation des banques Korvalin</translation>
    </message>
    <message>
        <source>Install these sound banks for your user account?

%1</source>
        <translation>Installer ces banques de sons pour votre compte utilisateur&#xa0;?

%1</translation>
    </message>
    <message>
        <source>Failed to start Korvalin Bank Installer.

 You have to start %2 manually. (error code: %1)</source>
        <translation>Impossible de lancer l&apos;installation des banques Korvalin.

 Vous devez lancer %2 vous-même. (code d&apos;erreur&#xa0;: %1)</translation>
    </message>
    <message>
        <source>no per-user data folder</source>
        <translation>aucun dossier de données utilisateur</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Korvalin needs to be restarted
to be able to use newly installed banks.</source>
        <translation>Korvalin doit être redémarré
pour utiliser les banques nouvellement installées.</translation>
    </message>
    <message>
        <source>The sound banks were not installed.

%1</source>
        <translation>Les banques de sons n&apos;ont pas été installées.

%1</translation>
    </message>
    <message>
        <source>Native score files</source>
        <translation>Partitions natives</translation>
    </message>
    <message>
        <source>MusicXML files</source>
        <translation>Fichiers MusicXML</translation>
    </message>
    <message>
        <source>Compressed MusicXML files</source>
        <translation>Fichiers MusicXML compressés</translation>
    </message>
    <message>
        <source>The maximum number of opened files has been reached.</source>
        <translation>Le nombre maximal de fichiers ouverts est atteint.</translation>
    </message>
    <message>
        <source>%1 scores were not opened.</source>
        <translation>%1 partitions n&apos;ont pas été ouvertes.</translation>
    </message>
    <message>
        <source>%1 more files were not opened.</source>
        <translation>%1 fichiers de plus n&apos;ont pas été ouverts.</translation>
    </message>
</context>
<context>
    <name>PlenoraFeature</name>
    <message>
        <source>The online library is not available in this version.</source>
        <translation>La bibliothèque en ligne n&apos;est pas disponible dans cette version.</translation>
    </message>
    <message>
        <source>Browse the Plenora library.</source>
        <translation>Parcourir la bibliothèque Plenora.</translation>
    </message>
    <message>
        <source>Plenora document</source>
        <translation>la partition Plenora</translation>
    </message>
    <message>
        <source>The online library cannot be shown: %1</source>
        <translation>La bibliothèque en ligne ne peut pas être affichée&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>PlenoraView</name>
    <message>
        <source>Network Error</source>
        <translation>Erreur réseau</translation>
    </message>
    <message>
        <source>Can&apos;t open document %0</source>
        <translation>Impossible d&apos;ouvrir le document %0</translation>
    </message>
    <message>
        <source>A firewall might block the download of your score. Please check its configuration and try again.</source>
        <translation>Un pare-feu bloque peut-être le téléchargement de votre partition. Vérifiez sa configuration et réessayez.</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>Every Day</source>
        <translation>Chaque jour</translation>
    </message>
    <message>
        <source>Every Week</source>
        <translation>Chaque semaine</translation>
    </message>
    <message>
        <source>Every Month</source>
        <translation>Chaque mois</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Préférences</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Starting</source>
        <translation>Démarrage</translation>
    </message>
    <message>
        <source>Play jingle</source>
        <translation>Jouer le jingle</translation>
    </message>
    <message>
        <source>Show Splash</source>
        <translation>Afficher l&apos;écran d&apos;accueil</translation>
    </message>
    <message>
        <source>Miscellaneous</source>
        <translation>Divers</translation>
    </message>
    <message>
        <source>Auto Switch Multitrack View</source>
        <translation>Basculer automatiquement en vue multipiste</translation>
    </message>
    <message>
        <source>enable WYN multi threading</source>
        <translation>Activer le multithread de WYN</translation>
    </message>
    <message>
        <source>Smooth playing cursor</source>
        <translation>Curseur de lecture fluide</translation>
    </message>
    <message>
        <source>Check Updates</source>
        <translation>Rechercher les mises à jour</translation>
    </message>
    <message>
        <source>Metronome</source>
        <translation>Métronome</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Emphasize first beat</source>
        <translation>Accentuer le premier temps</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Par défaut</translation>
    </message>
</context>
<context>
    <name>PrintFeature</name>
    <message>
        <source>Print preview of active score</source>
        <translation>Aperçu avant impression de la partition active</translation>
    </message>
    <message>
        <source>Print active score</source>
        <translation>Imprimer la partition active</translation>
    </message>
    <message>
        <source>Print Active Score</source>
        <translation>Imprimer la partition active</translation>
    </message>
</context>
<context>
    <name>QMessageBox</name>
    <message>
        <source>Open document from link</source>
        <translation>Ouvrir un document depuis un lien</translation>
    </message>
    <message>
        <source>Malformed link %1</source>
        <translation>Lien mal formé %1</translation>
    </message>
    <message>
        <source>The file %1 cannot be found.</source>
        <translation>Le fichier %1 est introuvable.</translation>
    </message>
    <message>
        <source>Open document from weblink</source>
        <translation>Ouvrir un document depuis un lien web</translation>
    </message>
    <message>
        <source>Can&apos;t open document %1</source>
        <translation>Impossible d&apos;ouvrir le document %1</translation>
    </message>
    <message>
        <source>%1 is not a regular file: it cannot be opened.</source>
        <translation>%1 n&apos;est pas un fichier ordinaire&#xa0;: il ne peut pas être ouvert.</translation>
    </message>
    <message>
        <source>%1 is too large to be a score: it holds more than %2 MB.</source>
        <translation>%1 est trop volumineux pour être une partition&#xa0;: il dépasse %2&#xa0;Mo.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>%1 is running</source>
        <translation>%1 est en cours d&apos;exécution</translation>
    </message>
    <message>
        <source>%1 must be closed to install the updates. Please close %1 to go on with the update.</source>
        <translation>%1 doit être fermé pour installer les mises à jour. Veuillez fermer %1 pour poursuivre la mise à jour.</translation>
    </message>
    <message>
        <source>Plenora weblinks association</source>
        <translation>Association des liens web Plenora</translation>
    </message>
    <message>
        <source>Do you want to open your Plenora scores in this app when you surf %1?</source>
        <translation>Voulez-vous ouvrir vos partitions Plenora dans cette application lorsque vous naviguez sur %1&#xa0;?</translation>
    </message>
    <message>
        <source>Plenora weblink association</source>
        <translation>Association des liens web Plenora</translation>
    </message>
    <message>
        <source>Weblink association succeeded.</source>
        <translation>L&apos;association des liens web a réussi.</translation>
    </message>
    <message>
        <source>Weblink association failed. Please try again with the administrator rights.</source>
        <translation>L&apos;association des liens web a échoué. Veuillez réessayer avec les droits d&apos;administrateur.</translation>
    </message>
    <message>
        <source>File Association</source>
        <translation>Association de fichiers</translation>
    </message>
    <message>
        <source>Do you want to associate all korvalin file types (kvx, kv3, kv4, kv5, kvt, kvbank) with Korvalin ?</source>
        <translation>Voulez-vous associer tous les types de fichiers Korvalin (kvx, kv3, kv4, kv5, kvt, kvbank) à Korvalin&#xa0;?</translation>
    </message>
    <message>
        <source>Restoring file association failed.</source>
        <translation>La restauration de l&apos;association de fichiers a échoué.</translation>
    </message>
    <message>
        <source>Updates availables ...</source>
        <translation>Mises à jour disponibles...</translation>
    </message>
    <message>
        <source>There&apos;s updates availables for Plenora Player. Would you like to update your software ?</source>
        <translation>Des mises à jour de Plenora Player sont disponibles. Voulez-vous mettre à jour le logiciel&#xa0;?</translation>
    </message>
</context>
<context>
    <name>ScoreInformationWidget</name>
    <message>
        <source>Title</source>
        <translation>Titre</translation>
    </message>
    <message>
        <source>Subtitle</source>
        <translation>Sous-titre</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>Artiste</translation>
    </message>
    <message>
        <source>Album</source>
        <translation>Album</translation>
    </message>
    <message>
        <source>Words</source>
        <translation>Paroles</translation>
    </message>
    <message>
        <source>Music</source>
        <translation>Musique</translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tablature</translation>
    </message>
    <message>
        <source>Instructions</source>
        <translation>Instructions</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>Remarques</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Score Information</source>
        <translation>Informations sur la partition</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Informations</translation>
    </message>
</context>
<context>
    <name>ScorePropertiesFeature</name>
    <message>
        <source>Score Information</source>
        <translation>Informations sur la partition</translation>
    </message>
</context>
<context>
    <name>SectionFeature</name>
    <message>
        <source>&lt;Bar:%1&gt;</source>
        <translation>&lt;Mesure&#xa0;%1&gt;</translation>
    </message>
</context>
<context>
    <name>StatusBarFeature</name>
    <message>
        <source>Page %1/%2</source>
        <translation>Page %1/%2</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>Tempo : %1%2</source>
        <translation>Tempo&#xa0;: %1%2</translation>
    </message>
    <message>
        <source>Page number / page count</source>
        <translation>Numéro de page / nombre de pages</translation>
    </message>
    <message>
        <source>Track short name</source>
        <translation>Nom court de la piste</translation>
    </message>
    <message>
        <source>Current bar : bar count</source>
        <translation>Mesure en cours&#xa0;: nombre de mesures</translation>
    </message>
    <message>
        <source>Playing progression</source>
        <translation>Progression de la lecture</translation>
    </message>
    <message>
        <source>Dynamic tempo</source>
        <translation>Tempo variable</translation>
    </message>
    <message>
        <source>WYN cpu load</source>
        <translation>Charge processeur de WYN</translation>
    </message>
    <message>
        <source>Title - Artiste</source>
        <translation>Titre - Artiste</translation>
    </message>
    <message>
        <source>Bar %1 : %2</source>
        <translation>Mesure %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>No Error(s)</source>
        <translation>Aucune erreur</translation>
    </message>
    <message>
        <source>Empty bar</source>
        <translation>Mesure vide</translation>
    </message>
    <message>
        <source>Complete bar</source>
        <translation>Mesure complète</translation>
    </message>
    <message>
        <source>Incomplete bar</source>
        <translation>Mesure incomplète</translation>
    </message>
    <message>
        <source>Overfull bar</source>
        <translation>Mesure trop longue</translation>
    </message>
</context>
<context>
    <name>TrackPropertiesDialog</name>
    <message>
        <source>Two octaves higher</source>
        <translation>Deux octaves plus haut</translation>
    </message>
    <message>
        <source>One octave higher</source>
        <translation>Une octave plus haut</translation>
    </message>
    <message>
        <source>Same octave</source>
        <translation>À la même octave</translation>
    </message>
    <message>
        <source>One octave lower</source>
        <translation>Une octave plus bas</translation>
    </message>
    <message>
        <source>Two octaves lower</source>
        <translation>Deux octaves plus bas</translation>
    </message>
    <message>
        <source>Track Properties</source>
        <translation>Propriétés de la piste</translation>
    </message>
    <message>
        <source>Full Name:</source>
        <translation>Nom complet&#xa0;:</translation>
    </message>
    <message>
        <source>Short Name:</source>
        <translation>Nom court&#xa0;:</translation>
    </message>
    <message>
        <source>String count</source>
        <translation>Nombre de cordes</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>Staves</source>
        <translation>Portées</translation>
    </message>
    <message>
        <source>Slash</source>
        <translation>Rythmique (slash)</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>Notation standard</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tablature</translation>
    </message>
    <message>
        <source>Transposing instrument</source>
        <translation>Instrument transpositeur</translation>
    </message>
    <message>
        <source>Notated middle C sounds as</source>
        <translation>Le do écrit sonne</translation>
    </message>
    <message>
        <source>C</source>
        <translation>Do</translation>
    </message>
    <message>
        <source>Db</source>
        <translation>Réb</translation>
    </message>
    <message>
        <source>D</source>
        <translation>Ré</translation>
    </message>
    <message>
        <source>Eb</source>
        <translation>Mib</translation>
    </message>
    <message>
        <source>E</source>
        <translation>Mi</translation>
    </message>
    <message>
        <source>F</source>
        <translation>Fa</translation>
    </message>
    <message>
        <source>Gb</source>
        <translation>Solb</translation>
    </message>
    <message>
        <source>G</source>
        <translation>Sol</translation>
    </message>
    <message>
        <source>Ab</source>
        <translation>Lab</translation>
    </message>
    <message>
        <source>A</source>
        <translation>La</translation>
    </message>
    <message>
        <source>Bb</source>
        <translation>Sib</translation>
    </message>
    <message>
        <source>B</source>
        <translation>Si</translation>
    </message>
</context>
<context>
    <name>TrackPropertiesFeature</name>
    <message>
        <source>The number of strings has been modified and some notes might be removed.</source>
        <translation>Le nombre de cordes a changé&#xa0;: certaines notes risquent d&apos;être supprimées.</translation>
    </message>
    <message>
        <source>The action can&apos;t be undone. Do you want to change the number of strings?

Note that if you choose cancel other changes will still apply.</source>
        <translation>Cette action est irréversible. Voulez-vous changer le nombre de cordes&#xa0;?

Si vous choisissez Annuler, les autres modifications seront tout de même appliquées.</translation>
    </message>
</context>
<context>
    <name>TrackView</name>
    <message>
        <source>Solo</source>
        <translation>Solo</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Muet</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Afficher</translation>
    </message>
    <message>
        <source>The %1 soundbank is missing. Update Korvalin or go to </source>
        <translation>La banque de sons %1 est absente. Mettez Korvalin à jour ou allez sur </translation>
    </message>
    <message>
        <source> to buy additional soundbanks for your KV6.</source>
        <translation> pour acheter des banques de sons supplémentaires pour votre KV6.</translation>
    </message>
    <message>
        <source>The track does not have associated
soundbank (%1). Please download them
by clicking on KV6 logo
or by choosing Help menu/updater.

</source>
        <translation>Aucune banque de sons n&apos;est associée
à la piste (%1). Téléchargez-la
en cliquant sur le logo KV6
ou par le menu Aide / mise à jour.

</translation>
    </message>
    <message>
        <source>&lt;noname&gt;</source>
        <translation>&lt;sans nom&gt;</translation>
    </message>
</context>
<context>
    <name>TracksBag</name>
    <message>
        <source>Track</source>
        <translation>Piste</translation>
    </message>
    <message>
        <source>Reset Solo</source>
        <translation>Retirer tous les solos</translation>
    </message>
    <message>
        <source>Reset Mute</source>
        <translation>Rétablir le son de toutes les pistes</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Vol.</source>
        <translation>Vol.</translation>
    </message>
    <message>
        <source>Pan</source>
        <translation>Pan.</translation>
    </message>
</context>
<context>
    <name>TransportFeature</name>
    <message>
        <source>https://shop.plenora.example/soundbanks</source>
        <translation>https://shop.plenora.example/soundbanks</translation>
    </message>
    <message>
        <source>Some tracks do not have associated soundbank. Update Korvalin or CLICK HERE to buy additional soundbanks for your KV6.</source>
        <translation>Certaines pistes n&apos;ont pas de banque de sons associée. Mettez Korvalin à jour ou CLIQUEZ ICI pour acheter des banques de sons supplémentaires pour votre KV6.</translation>
    </message>
    <message>
        <source>The loop is on, but no bars are selected: the score plays once. Select a range of bars to loop it.</source>
        <translation>La boucle est activée, mais aucune mesure n&apos;est sélectionnée&#xa0;: la partition est jouée une fois. Sélectionnez une plage de mesures pour la jouer en boucle.</translation>
    </message>
    <message>
        <source>No audio output could be opened, so the score cannot play. Check the sound device in Sound &gt; Audio Settings.</source>
        <translation>Aucune sortie audio n&apos;a pu être ouverte&#xa0;: la partition ne peut pas être jouée. Vérifiez le périphérique audio dans Son &gt; Réglages audio.</translation>
    </message>
</context>
<context>
    <name>UnpitchedList</name>
    <message>
        <source>Normal</source>
        <translation>Normale</translation>
    </message>
</context>
<context>
    <name>WebPage</name>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>SSL Error.</source>
        <translation>Erreur SSL.</translation>
    </message>
    <message>
        <source>Unable to reach Plenora.</source>
        <translation>Impossible de joindre Plenora.</translation>
    </message>
    <message>
        <source>Please check your network settings.</source>
        <translation>Veuillez vérifier vos paramètres réseau.</translation>
    </message>
</context>
<context>
    <name>ZoomFeaturePrivate</name>
    <message>
        <source>Fit width</source>
        <translation>Ajuster à la largeur</translation>
    </message>
    <message>
        <source>Fit height</source>
        <translation>Ajuster à la hauteur</translation>
    </message>
    <message>
        <source>Fit page</source>
        <translation>Page entière</translation>
    </message>
</context>
</TS>
