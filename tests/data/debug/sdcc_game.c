/* A small program for the symbol file samples. */
unsigned char score;
static unsigned char lives = 3;

static void add_points(unsigned char points)
{
    score += points;
}

int main(void)
{
    add_points(10);
    while (lives)
        --lives;
    return score;
}
