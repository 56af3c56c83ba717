// Exits with status 0 as soon as the game enters glutMainLoop, so no callback is run from here.
int run_main_loop(int, char**) { return 0; }
