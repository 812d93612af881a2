Das ist keine Melodie.
