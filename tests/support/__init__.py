"""What the end-to-end tests are made of: the program's driver, and the world around it."""
