#pragma once

// The game's movie player under the front end's full-screen movies: the UI
// sits below the movie player, so the game hands it the player's factory
// at start-up.

namespace movie_links {

void InstallVexMovieSource();

}  // namespace movie_links
