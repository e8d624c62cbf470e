<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Velmora</source>
        <translation>Über Velmora</translation>
    </message>
    <message>
        <source>Velmora Version 1.0</source>
        <translation>Velmora Version 1.0</translation>
    </message>
    <message>
        <source>Written by the Velmora developers</source>
        <translation>Geschrieben von den Velmora-Entwicklern</translation>
    </message>
    <message>
        <source>Home page: https://velmora.example/</source>
        <translation>Webseite: https://velmora.example/</translation>
    </message>
    <message>
        <source>Mail: developers@velmora.example</source>
        <translation>E-Mail: developers@velmora.example</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ConfirmCancelDialog</name>
    <message>
        <source>Active Transfers</source>
        <translation>Laufende Übertragungen</translation>
    </message>
    <message>
        <source>Any active transfers will be cancelled.</source>
        <translation>Alle Übertragungen werden abgebrochen.</translation>
    </message>
    <message>
        <source>Are you sure you want to continue?</source>
        <translation>Möchten Sie wirklich fortfahren?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>ListEditorDialog</name>
    <message>
        <source>List editor</source>
        <translation>Liste bearbeiten</translation>
    </message>
    <message>
        <source>Save list</source>
        <translation>Liste speichern</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Velmora</source>
        <translation>Velmora</translation>
    </message>
    <message>
        <source>Edit list</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Öffnen...</translation>
    </message>
    <message>
        <source>To begin, click &apos;Edit List&apos; to make a new list or &apos;Browse...&apos; to open a saved list</source>
        <translation>Klicken Sie zu Beginn auf „Bearbeiten“, um eine neue Liste anzulegen, oder auf „Öffnen...“, um eine gespeicherte Liste zu öffnen</translation>
    </message>
    <message>
        <source>Filter hits</source>
        <translation>Treffer filtern</translation>
    </message>
    <message>
        <source>Search results</source>
        <translation>Suchergebnisse</translation>
    </message>
    <message>
        <source>Search progress</source>
        <translation>Suchfortschritt</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Export search results...</source>
        <translation>Suchergebnisse exportieren...</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Winamp install directory</source>
        <translation>Winamp-Installationsordner</translation>
    </message>
    <message>
        <source>Browse for the Winamp install directory</source>
        <translation>Winamp-Installationsordner auswählen</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Wählen...</translation>
    </message>
    <message>
        <source>Default download directory:</source>
        <translation>Standardordner für Downloads:</translation>
    </message>
    <message>
        <source>Browse for the default download directory</source>
        <translation>Standardordner für Downloads auswählen</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>Player</translation>
    </message>
    <message>
        <source>Play with:</source>
        <translation>Abspielen mit:</translation>
    </message>
    <message>
        <source>Play command:</source>
        <translation>Abspielbefehl:</translation>
    </message>
    <message>
        <source>Enqueue command:</source>
        <translation>Einreihbefehl:</translation>
    </message>
    <message>
        <source>Search engine(s)</source>
        <translation>Suchdienste</translation>
    </message>
    <message>
        <source>Search filters</source>
        <translation>Suchfilter</translation>
    </message>
    <message>
        <source>Minimum song length (sec)</source>
        <translation>Mindestlänge eines Titels (s)</translation>
    </message>
    <message>
        <source>Maximum song length (sec)</source>
        <translation>Höchstlänge eines Titels (s)</translation>
    </message>
    <message>
        <source>Maximum simultaneous searches</source>
        <translation>Max. gleichzeitige Suchen</translation>
    </message>
    <message>
        <source>Maximum downloads at once</source>
        <translation>Max. gleichzeitige Downloads</translation>
    </message>
    <message>
        <source>Save .mp3 files only</source>
        <translation>Nur .mp3-Dateien speichern</translation>
    </message>
    <message>
        <source>Show each file once</source>
        <translation>Jede Datei nur einmal zeigen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>File names:</source>
        <translation>Dateinamen:</translation>
    </message>
    <message>
        <source>{artist}, {title}, {album}, {term}, {engine} and {ext}; a &quot;/&quot; makes a folder</source>
        <translation>{artist}, {title}, {album}, {term}, {engine} und {ext}; ein &quot;/&quot; legt einen Ordner an</translation>
    </message>
    <message>
        <source>Write tags into downloaded files</source>
        <translation>Tags in heruntergeladene Dateien schreiben</translation>
    </message>
    <message>
        <source>Forget downloaded links</source>
        <translation>Geladene Links vergessen</translation>
    </message>
</context>
<context>
    <name>PlaylistPromptDialog</name>
    <message>
        <source>Press OK to open the playlist in your default media player.</source>
        <translation>Mit „OK“ öffnet Ihr Standardplayer die Wiedergabeliste.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>The folder &quot;%1&quot; has a line break in its name, which the settings file cannot keep. Please choose another folder.</source>
        <translation>Der Name des Ordners „%1“ enthält einen Zeilenumbruch, den die Einstellungsdatei nicht speichern kann. Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message numerus="yes">
        <source>%n of the files are already in &quot;%1&quot;:</source>
        <translation>
            <numerusform>%n der Dateien ist bereits in „%1“:</numerusform>
            <numerusform>%n der Dateien sind bereits in „%1“:</numerusform>
        </translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TransfersWindow</name>
    <message>
        <source>File Transfers</source>
        <translation>Dateiübertragungen</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Übertragungen</translation>
    </message>
    <message>
        <source>Clean up</source>
        <translation>Aufräumen</translation>
    </message>
    <message>
        <source>Resume all</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>WelcomeDialog</name>
    <message>
        <source>Velmora Setup</source>
        <translation>Velmora einrichten</translation>
    </message>
    <message>
        <source>Please press &apos;Next&apos; to configure Velmora</source>
        <translation>Bitte drücken Sie „Weiter“, um Velmora einzurichten</translation>
    </message>
    <message>
        <source>Next...</source>
        <translation>Weiter...</translation>
    </message>
</context>
<context>
    <name>velmora</name>
    <message>
        <source>no hit has every word of the term</source>
        <translation>kein Treffer enthält jedes Wort des Suchbegriffs</translation>
    </message>
    <message>
        <source>only live, remix or preview versions</source>
        <translation>nur Live-, Remix- oder Vorschauversionen</translation>
    </message>
    <message>
        <source>only hits whose artists allow no download</source>
        <translation>nur Treffer, deren Künstler kein Herunterladen erlauben</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Percent</source>
        <translation>Prozent</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <source>Time left</source>
        <translation>Restzeit</translation>
    </message>
    <message>
        <source>paused</source>
        <translation>angehalten</translation>
    </message>
    <message>
        <source>connecting</source>
        <translation>verbindet</translation>
    </message>
    <message>
        <source>downloading</source>
        <translation>lädt</translation>
    </message>
    <message>
        <source>finished</source>
        <translation>fertig</translation>
    </message>
    <message>
        <source>queued</source>
        <translation>wartet</translation>
    </message>
    <message>
        <source>error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>unfertig</translation>
    </message>
    <message>
        <source>retrying in %1 s</source>
        <translation>neuer Versuch in %1 s</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Open containing folder</source>
        <translation>Enthaltenden Ordner öffnen</translation>
    </message>
    <message>
        <source>Copy link</source>
        <translation>Link kopieren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>Remove from list</source>
        <translation>Aus der Liste entfernen</translation>
    </message>
    <message>
        <source>mp3 file (*.mp3)</source>
        <translation>MP3-Datei (*.mp3)</translation>
    </message>
    <message>
        <source>&amp;About Velmora...</source>
        <translation>&amp;Über Velmora...</translation>
    </message>
    <message>
        <source>Windows sockets initialization failed.</source>
        <translation>Die Netzwerkbibliothek konnte nicht initialisiert werden.</translation>
    </message>
    <message>
        <source>Please enter an integer.</source>
        <translation>Bitte geben Sie eine ganze Zahl ein.</translation>
    </message>
    <message>
        <source>Please select a folder and press &apos;OK&apos;.</source>
        <translation>Bitte wählen Sie einen Ordner und drücken Sie „OK“.</translation>
    </message>
    <message>
        <source>%U stands for the file or link; without %U it goes last. Empty: Winamp.</source>
        <translation>%U steht für Datei oder Link; ohne %U wird sie angehängt. Leer: Winamp.</translation>
    </message>
    <message>
        <source>Plays with winamp.exe in the Winamp install directory (a C:\ path is read in Wine).</source>
        <translation>Spielt mit winamp.exe im Winamp-Ordner ab (ein C:\-Pfad wird in Wine gelesen).</translation>
    </message>
    <message>
        <source>The desktop default cannot enqueue: &quot;Enqueue&quot; opens the file or link as &quot;Play&quot; does.</source>
        <translation>Die Standardanwendung kann nicht einreihen: „Einreihen“ öffnet wie „Abspielen“.</translation>
    </message>
    <message>
        <source>Could not read the term list &quot;%1&quot;:
%2</source>
        <translation>Die Liste der Suchbegriffe „%1“ konnte nicht gelesen werden:
%2</translation>
    </message>
    <message>
        <source>Some engines of engines.json cannot be used; the others search as usual:

%1</source>
        <translation>Einige Suchdienste aus engines.json können nicht verwendet werden; die übrigen suchen wie gewohnt:

%1</translation>
    </message>
    <message>
        <source>Could not download these files into &quot;%1&quot;:
%2</source>
        <translation>Diese Dateien konnten nicht in „%1“ heruntergeladen werden:
%2</translation>
    </message>
    <message>
        <source>The artist allows no download of this track: it can be played and enqueued only.</source>
        <translation>Der Künstler erlaubt kein Herunterladen dieses Titels: Er kann nur abgespielt und eingereiht werden.</translation>
    </message>
    <message>
        <source>These tracks are not downloaded: their artists allow no download.
%1</source>
        <translation>Diese Titel werden nicht heruntergeladen: Ihre Künstler erlauben kein Herunterladen.
%1</translation>
    </message>
    <message>
        <source>None of these terms has a best hit to download.</source>
        <translation>Keiner dieser Suchbegriffe hat einen besten Treffer zum Herunterladen.</translation>
    </message>
    <message>
        <source>Each of these terms has its file in &quot;%1&quot; already.</source>
        <translation>Jeder dieser Suchbegriffe hat seine Datei bereits in „%1“.</translation>
    </message>
    <message>
        <source>No term is still wanted: each has a best hit or a file already there.</source>
        <translation>Kein Suchbegriff wird noch gesucht: Jeder hat einen besten Treffer oder bereits eine Datei.</translation>
    </message>
    <message>
        <source>Could not save the terms still wanted to &quot;%1&quot;:
%2</source>
        <translation>Die noch gesuchten Suchbegriffe konnten nicht in „%1“ gespeichert werden:
%2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not Velmora&apos;s settings file, so it is left as it is.
Velmora keeps its settings in &quot;%2&quot;.</source>
        <translation>„%1“ ist nicht die Einstellungsdatei von Velmora und bleibt daher unverändert.
Velmora speichert seine Einstellungen in „%2“.</translation>
    </message>
    <message>
        <source>Could not read all of the settings from &quot;%1&quot;:
%2</source>
        <translation>Nicht alle Einstellungen aus „%1“ konnten gelesen werden:
%2</translation>
    </message>
    <message>
        <source>Play selection</source>
        <translation>Auswahl abspielen</translation>
    </message>
    <message>
        <source>Enqueue selection</source>
        <translation>Auswahl einreihen</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>Play all results</source>
        <translation>Alle Ergebnisse abspielen</translation>
    </message>
    <message>
        <source>Enqueue all results</source>
        <translation>Alle Ergebnisse einreihen</translation>
    </message>
    <message>
        <source>Export all results...</source>
        <translation>Alle Ergebnisse exportieren...</translation>
    </message>
    <message>
        <source>Download &amp;best of each term</source>
        <translation>&amp;Besten Treffer jedes Suchbegriffs herunterladen</translation>
    </message>
    <message>
        <source>Save the terms still &amp;wanted...</source>
        <translation>Noch &amp;gesuchte Suchbegriffe speichern...</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Edit list</source>
        <translation>Liste bearbeiten</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Öffnen...</translation>
    </message>
    <message>
        <source>Winamp (through Wine)</source>
        <translation>Winamp (über Wine)</translation>
    </message>
    <message>
        <source>Desktop default</source>
        <translation>Standardanwendung</translation>
    </message>
    <message>
        <source>Could not forget the downloaded links in &quot;%1&quot;:
%2</source>
        <translation>Die heruntergeladenen Links in &quot;%1&quot; konnten nicht vergessen werden:
%2</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Downloading files</source>
        <translation>Dateien werden heruntergeladen</translation>
    </message>
    <message>
        <source>1 file downloaded, %1 failed</source>
        <translation>1 Datei heruntergeladen, %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 files downloaded, %2 failed</source>
        <translation>%1 Dateien heruntergeladen, %2 fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>velmora::MainWindow</name>
    <message>
        <source>Filter hits</source>
        <translation>Treffer filtern</translation>
    </message>
    <message>
        <source>Text Files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
    <message>
        <source>Text file (*.txt)</source>
        <translation>Textdatei (*.txt)</translation>
    </message>
    <message>
        <source>Could not save the term list to &quot;%1&quot;:
%2

The list is in use but was not saved.</source>
        <translation>Die Liste der Suchbegriffe konnte nicht in „%1“ gespeichert werden:
%2

Die Liste wird verwendet, wurde aber nicht gespeichert.</translation>
    </message>
    <message>
        <source>Could not save the settings to &quot;%1&quot;:
%2

The new settings are in use until Velmora ends.</source>
        <translation>Die Einstellungen konnten nicht in „%1“ gespeichert werden:
%2

Die neuen Einstellungen gelten, bis Velmora beendet wird.</translation>
    </message>
    <message>
        <source>Failed requests: </source>
        <translation>Fehlgeschlagene Anfragen: </translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>Mi&amp;nimize</source>
        <translation>Mi&amp;nimieren</translation>
    </message>
    <message>
        <source>Ma&amp;ximize</source>
        <translation>Ma&amp;ximieren</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>File &amp;Transfers</source>
        <translation>&amp;Dateiübertragungen</translation>
    </message>
    <message>
        <source>Show each file once</source>
        <translation>Jede Datei nur einmal zeigen</translation>
    </message>
</context>
<context>
    <name>velmora::OptionsDialog</name>
    <message>
        <source>Custom</source>
        <translation>Eigener Befehl</translation>
    </message>
</context>
<context>
    <name>velmora::ResultsCommands</name>
    <message>
        <source>Text file (*.txt)</source>
        <translation>Textdatei (*.txt)</translation>
    </message>
    <message>
        <source>Playlist file (*.m3u)</source>
        <translation>Wiedergabeliste (*.m3u)</translation>
    </message>
    <message>
        <source>a playlist&apos;s name cannot hold &quot;*&quot; or &quot;?&quot;</source>
        <translation>der Name einer Wiedergabeliste darf weder „*“ noch „?“ enthalten</translation>
    </message>
    <message>
        <source>Could not write the playlist &quot;%1&quot;:
%2</source>
        <translation>Die Wiedergabeliste „%1“ konnte nicht geschrieben werden:
%2</translation>
    </message>
</context>
<context>
    <name>velmora::ResultsModel</name>
    <message>
        <source>Already in %1</source>
        <translation>Bereits in %1</translation>
    </message>
    <message>
        <source>%1 (already downloaded)</source>
        <translation>%1 (bereits heruntergeladen)</translation>
    </message>
    <message>
        <source>%1, best hit</source>
        <translation>%1, bester Treffer</translation>
    </message>
    <message>
        <source>The best hit of its term</source>
        <translation>Der beste Treffer seines Suchbegriffs</translation>
    </message>
    <message>
        <source>%1, still wanted</source>
        <translation>%1, noch gesucht</translation>
    </message>
    <message>
        <source>Still wanted: %1</source>
        <translation>Noch gesucht: %1</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>Term or title</source>
        <translation>Suchbegriff oder Titel</translation>
    </message>
    <message>
        <source>Length, minutes and seconds</source>
        <translation>Länge in Minuten und Sekunden</translation>
    </message>
    <message>
        <source>Search engine</source>
        <translation>Suchdienst</translation>
    </message>
    <message>
        <source>Web site</source>
        <translation>Website</translation>
    </message>
</context>
</TS>
