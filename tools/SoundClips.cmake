# The names the game plays its sounds by (the desktop build and the browser build make the same).
set(KANAFALL_SOUND_CLIPS
  Correct1 Correct2 Incorrect GameOver ModeSelect Snow Electric Wind ButtonClick
  2xMultiplier 3xMultiplier BlockLand MenuMusic GameMusic)
