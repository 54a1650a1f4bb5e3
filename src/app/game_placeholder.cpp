// Keeps td_game a valid library while a game folder is still empty.
